/*
 * Routes an editor's commandRequested signal to the bintools dialog functions for DataAnalysis,
 * Marker, MarkerInfo and TextInput; every other command is ignored here.
 */
#include "hexedit/ui/EditorDialogs.h"

#include "bintools/ui/DataAnalysisDialog.h"
#include "bintools/ui/MarkerCommands.h"
#include "bintools/ui/TextInputDialog.h"
#include "hexedit/ui/CHexEdit.h"

namespace wirelisk::hexedit {

void connectEditorDialogs(CHexEdit& editor)
{
    // The editor is the connection's context, so Qt drops the connection when the editor is
    // destroyed and the captured reference is never used after that.
    QObject::connect(&editor, &CHexEdit::commandRequested, &editor, [&editor](EditorCommand command) {
        switch (command) {
        case EditorCommand::DataAnalysis:
            bintools::showDataAnalysis(editor, &editor);
            break;
        case EditorCommand::Marker:
            bintools::addMarkerOnSelection(editor, &editor);
            break;
        case EditorCommand::MarkerInfo:
            bintools::showMarkerList(editor, &editor);
            break;
        case EditorCommand::TextInput:
            bintools::editAsText(editor, &editor);
            break;
        default:
            break;
        }
    });
}

} // namespace wirelisk::hexedit
