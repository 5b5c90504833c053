// Image commands that run on a document's worker thread, by command id. Each command
// registers itself once at start-up; the document looks it up when the command starts.
#pragma once

#include <functional>

class CDemoDoc;

struct WorkerCommand {
    // Runs on the worker thread; reads doc.commandParams, changes *doc.image. May throw a
    // std::exception whose text the document reports ("Cancelled" is not reported).
    std::function<void(CDemoDoc& doc)> run;
    // The document pushes an undo copy of the image before the command starts.
    bool takesSnapshot = true;
};

void registerWorkerCommand(int id, WorkerCommand command);
void unregisterWorkerCommand(int id);
const WorkerCommand* findWorkerCommand(int id);
