/*
 * Adds the edit, view, image and Nbx command sets to a new document, in that order.
 */
#include "demo/ui/document/DocumentCommandSets.h"

void addDocumentCommandSets(CDemoDoc& doc) {
    addEditCommands(doc);
    addViewCommands(doc);
    addImageCommands(doc);
    addNbxCommands(doc);
}
