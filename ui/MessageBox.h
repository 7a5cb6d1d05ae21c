#pragma once
// The program's message boxes: a catalog text with the error icon for failures, or OK/Cancel with
// the question icon for confirmations. Tests install a hook that answers instead of a person.
// User-interface thread only.
#include "ui/UiText.h"

#include <QMessageBox>
#include <QString>
#include <functional>

namespace wirelisk::ui {

enum class MessageKind { Error, Warning, Information, Question };

// Shows `text`; returns true for OK (always true for the kinds without a Cancel button).
bool showMessage(QWidget* parent, const QString& text, MessageKind kind);

// Tests: every message box goes to the hook instead (it returns the answer).
using MessageHook = std::function<bool(const QString& text, MessageKind kind)>;
void setMessageHook(MessageHook hook);

} // namespace wirelisk::ui
