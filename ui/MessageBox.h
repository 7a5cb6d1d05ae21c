#pragma once
// The program's message boxes: a catalog text with the error icon for failures, OK/Cancel with
// the question icon for confirmations, Yes/No/Cancel before changes would be dropped. Tests
// install a hook that answers instead of a person. User-interface thread only.
#include "ui/UiText.h"

#include <QMessageBox>
#include <QString>
#include <functional>

namespace wirelisk::ui {

enum class MessageKind { Error, Warning, Information, Question };

// Shows `text`; returns true for OK (always true for the kinds without a Cancel button).
bool showMessage(QWidget* parent, const QString& text, MessageKind kind);

// The answers to "save the changes?": save, go on without saving, or stay where one was.
enum class SaveChoice { Save, Discard, Cancel };

// Asks `text` with Yes (save), No (discard) and Cancel and the question icon. Escape cancels.
// Under a message hook without a save hook, the hook is asked as a Question: OK discards.
SaveChoice askToSave(QWidget* parent, const QString& text);

// Asks `text` with "信頼する" (true) and "実行しない" (false, the default and Escape) and the
// warning icon. Under a message hook it is asked as a Question: OK trusts.
bool askToTrust(QWidget* parent, const QString& text);

// Tests: every message box goes to the hook instead (it returns the answer).
using MessageHook = std::function<bool(const QString& text, MessageKind kind)>;
void setMessageHook(MessageHook hook);

// Tests: askToSave goes to this hook instead.
using SaveHook = std::function<SaveChoice(const QString& text)>;
void setSaveHook(SaveHook hook);

} // namespace wirelisk::ui
