/*
 * Connects a hex editor's commandRequested signal to a handler that opens the matching
 * binary-tools window for four commands. Each window is given the editor's model, its viewport and
 * the editor as parent. Any other command reaches the default case and is left to other handlers.
 */
#include "app/EditorDialogs.h"

#include "bintools/ui/DataAnalysisDialog.h"
#include "bintools/ui/MarkerCommands.h"
#include "bintools/ui/TextInputDialog.h"
#include "hexedit/ui/CHexEdit.h"

namespace wirelisk::app {

void connectEditorDialogs(hexedit::CHexEdit& editor)
{
    using hexedit::EditorCommand;
    // The editor is also the connection's context, so the connection ends with the editor and the
    // lambda's reference capture never outlives it.
    QObject::connect(&editor, &hexedit::CHexEdit::commandRequested, &editor, [&editor](EditorCommand command) {
        QWidget& view = *editor.viewport();
        switch (command) {
        case EditorCommand::DataAnalysis:
            bintools::showDataAnalysis(editor.model(), view, &editor);
            break;
        case EditorCommand::Marker:
            bintools::addMarkerOnSelection(editor.model(), view, &editor);
            break;
        case EditorCommand::MarkerInfo:
            bintools::showMarkerList(editor.model(), view, &editor);
            break;
        case EditorCommand::TextInput:
            bintools::editAsText(editor.model(), view, &editor);
            break;
        default:
            break;
        }
    });
}

} // namespace wirelisk::app
