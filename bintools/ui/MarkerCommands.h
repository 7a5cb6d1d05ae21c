#pragma once
// MarkerCommands: the marker commands of a hex editor's menu, "マーカー(&M)..." and
// "マーカー情報(&I)...", run against the marker list the editor's model points to. They open
// modal windows and return when those close. Nothing happens when the model has no marker
// list. User-interface thread only.

class QWidget;

namespace wirelisk::hexedit {
class HexEditModel;
}

namespace wirelisk::bintools {

class MarkerList;
class MarkerListDialog;

// These commands work on an editor's model; `view` is the widget that shows it and is repainted
// after a change.

// "マーカー(&M)...": on a selection without markers, asks for a comment and colours and adds a
// marker over the selection; on one that overlaps markers, offers to delete them instead.
void addMarkerOnSelection(hexedit::HexEditModel& model, QWidget& view, QWidget* parent);

// "マーカー情報(&I)...": opens the list window on a copy of the markers and takes the copy back
// when the window is closed with OK after a change.
void showMarkerList(hexedit::HexEditModel& model, QWidget& view, QWidget* parent);

// Replaces `target` by the dialog's rows, in order, if the dialog changed anything, so the last
// row's colours become the last-used colours. Returns whether it replaced.
bool applyMarkerList(const MarkerListDialog& dialog, MarkerList& target);

} // namespace wirelisk::bintools
