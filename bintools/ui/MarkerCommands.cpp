/*
 * Runs the two marker commands against the marker list the model points to. Adding works on the
 * selection, and an overlap with existing markers turns the command into an offer to delete them.
 * The list window edits a copy, which applyMarkerList writes back only after OK and a change. The
 * view is repainted only when the marker list actually changed.
 */
#include "bintools/ui/MarkerCommands.h"

#include "bintools/Markers.h"
#include "bintools/ui/MarkerListDialog.h"
#include "bintools/ui/MarkerSettingsDialog.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "hexedit/HexEditModel.h"

#include <limits>
#include <utility>

namespace wirelisk::bintools {

namespace {

constexpr int kDeleteOverlappingQuestion = commset::msg::box::DeleteMarkersQuestion;
constexpr const char* kNewMarkerComment = "Please Input Comment";

} // namespace

void addMarkerOnSelection(hexedit::HexEditModel& model, QWidget& view, QWidget* parent)
{
    MarkerList* markers = model.markers();
    // Marker fields are 32-bit: a selection reaching past that cannot carry a marker.
    if (!markers || !model.hasSelection() || model.selectionEnd() > std::numeric_limits<std::int32_t>::max())
        return;
    const auto start = static_cast<std::int32_t>(model.selectionStart());
    const auto length = static_cast<std::int32_t>(model.selectionLength());

    // Any overlap wins: with at least one overlapping marker, nothing is added, even when the user
    // declines the deletion.
    const int count = markers->countOverlapping(start, length);
    if (count > 0) {
        // The catalog text's "%d" becomes the count, so with 3 overlapping markers the question
        // shows "3" in its place.
        const QString question = ui::catalogText(kDeleteOverlappingQuestion).replace(QStringLiteral("%d"), QString::number(count));
        // The view is repainted only if the user confirmed and at least one marker was actually
        // removed.
        if (ui::showMessage(parent, question, ui::MessageKind::Question) && markers->removeOverlapping(start, length) > 0)
            view.update();
        return;
    }

    // The dialog opens with the placeholder comment and the colours last used for a marker.
    MarkerSettingsDialog settings(kNewMarkerComment, markers->lastTextColor(), markers->lastBackColor(), parent);
    // Cancelling leaves the list untouched.
    if (settings.exec() != QDialog::Accepted)
        return;
    Marker marker;
    marker.start = start;
    marker.length = length;
    marker.textColor = settings.textColor();
    marker.backColor = settings.backColor();
    marker.comment = settings.comment();
    markers->add(std::move(marker));
    view.update();
}

void showMarkerList(hexedit::HexEditModel& model, QWidget& view, QWidget* parent)
{
    MarkerList* markers = model.markers();
    if (!markers)
        return;
    // The dialog copies the markers, so nothing in the model changes while it is open.
    MarkerListDialog dialog(*markers, parent);
    if (dialog.exec() == QDialog::Accepted && applyMarkerList(dialog, *markers))
        view.update();
}

bool applyMarkerList(const MarkerListDialog& dialog, MarkerList& target)
{
    if (!dialog.changed())
        return false;
    // The target is cleared and refilled in the dialog's row order, so the row order becomes the
    // list order.
    target.clear();
    for (const Marker& marker : dialog.markers())
        target.add(marker);
    return true;
}

} // namespace wirelisk::bintools
