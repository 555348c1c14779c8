#pragma once
// Entry fields whose text goes into file names.

class QLineEdit;

namespace kelvora {

// Refuses, as the user types or pastes, the characters that Windows forbids in file names
// (\ / : * ? " < > |): the keystroke or paste is not taken and a tip beside the field says
// why. Text set by the program is not checked here; characters it holds can be edited
// around and deleted.
void refuse_forbidden_name_chars(QLineEdit* edit);

}  // namespace kelvora
