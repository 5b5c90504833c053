/*
 * Adds the edit, view and nbx command sets to the document, in that order.
 */
#include "DocumentCommandSets.h"

void addDocumentCommandSets(CDemoDoc& doc) {
    addEditCommands(doc);
    addViewCommands(doc);
    addNbxCommands(doc);
}
