#pragma once
// A generated home folder of an office worker, for measuring where the organizer puts
// things: clients with quotation and contract folders, payroll by year and month, weekly
// and monthly reports by year, projects, personnel and admin papers, photos by year and
// place, videos, music and downloads, each folder dated like the files in it. Beside it,
// a Desktop of new items whose right folders a person would agree on.

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace kelvora::bench {

// One Desktop item and the folders (relative to the home) that are right for it.
struct PlacementItem {
    QString name;
    bool folder = false;
    QStringList right;
};

struct OfficeHome {
    QString home;
    QString desktop;
    QStringList roots;  // Desktop, Documents, Downloads, Pictures, Videos, Music
    std::vector<PlacementItem> items;
    int folders = 0;
    int files = 0;
};

// The day the home is "seen": folder dates lie before it.
QDate office_home_today();

// Builds the home under root (which should be empty): folders, files, folder dates and
// the Desktop items.
OfficeHome generate_office_home(const QString& root, unsigned seed = 20261215);

}  // namespace kelvora::bench
