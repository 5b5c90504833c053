// The image commands of a document: worker commands ask their dialog and start the worker;
// user-interface commands run at once; the Text tool opens the text dialog.
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/dialogs/DlgPlaceText.h"
#include "demo/ui/commands/ImageCommandSupport.h"
#include "demo/ui/commands/ImageUiCommands.h"
#include "demo/ui/commands/ImageWorkerCommands.h"

// Binds each worker command, each user-interface command and the Text tool to this document's
// command map. Every handler keeps a raw pointer to the document and to an entry of the static
// tables.
void addImageCommands(CDemoDoc& doc) {
    // Registration happens once per process through call_once, so every document can call this
    // before binding.
    registerImageWorkerCommands();
    CommandMap& map = doc.commands();
    CDemoDoc* d = &doc;
    for (const ImageWorkerCommand& c : imageWorkerCommands()) {
        const ImageWorkerCommand* command = &c;
        map.on(
            c.id,
            [d, command] {
                if (!d->HasImage() || d->RefuseWhileBusy())
                    return;
                // A command without a dialog runs with five zero parameters; a cancelled dialog
                // gives nullopt and nothing starts.
                std::optional<CommandParams> params =
                    command->ask ? command->ask(*d) : std::optional<CommandParams>(CommandParams{});
                if (params)
                    d->StartImageCommand(command->id, *params);
            },
            [d](CmdUI& ui) { ui.Enable(!d->IsBusy() && d->HasImage()); });
    }
    for (const ImageUiCommand& c : imageUiCommands()) {
        const ImageUiCommand* command = &c;
        map.on(
            c.id,
            [d, command] {
                if (!d->HasImage() || d->RefuseWhileBusy())
                    return;
                // The extra enabling rule is checked again here, the same rule the update handler
                // below uses to grey the command out.
                if (command->enabled && !command->enabled(*d))
                    return;
                command->run(*d);
            },
            [d, command](CmdUI& ui) {
                ui.Enable(!d->IsBusy() && d->HasImage() &&
                          (command->enabled == nullptr || command->enabled(*d)));
            });
    }
    map.on(
        ID_TOOLS_TEXT,
        [d] {
            CDemoApp* app = theApp();
            if (app == nullptr)
                return;
            DlgPlaceText dlg(commandParent());
            // The dialog starts from the application's stored text settings and writes them back
            // only when accepted. Tool 3 then becomes the document's tool, which the update
            // handler shows as checked.
            dlg.record = app->textInfo;
            if (!dlg.run())
                return;
            app->textInfo = dlg.record;
            d->tool = 3;
        },
        [d](CmdUI& ui) { ui.SetCheck(d->tool == 3); });
}
