#pragma once
// A synthetic user folder tree for the folder index benchmark: Desktop, Documents,
// Downloads and OneDrive under one folder, Korean and English names, a few folders with
// thousands of entries.

#include <QString>
#include <QStringList>

namespace kelvora::bench {

struct TreeShape {
    int folders = 20000;
    int files = 200000;
    int max_depth = 10;  // below the tree's own folder
    int big_folders = 20;
    int files_per_big_folder = 2500;
    unsigned seed = 20260205;
};

struct GeneratedTree {
    QStringList roots;  // the four top folders
    int folders = 0;
    int files = 0;
    int deepest = 0;
};

// Creates the tree under root (which should be empty), or only reports its roots when
// the marker of a finished earlier run is there.
GeneratedTree generate_user_tree(const QString& root, const TreeShape& shape = {});

}  // namespace kelvora::bench
