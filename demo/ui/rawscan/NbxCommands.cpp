// The raw-scan commands of a document: Defaults, Scratch and Dust Detection, Inpaint and Crop,
// and the pipelines they run on the document's worker (which the batch conversion calls
// directly). Save 48-bits Tiff and Batch Conversion have files of their own.
#include <optional>
#include <stdexcept>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/rawscan/DlgNBXDefaults.h"
#include "demo/ui/rawscan/DlgNBXScratchDust.h"
#include "demo/ui/document/DocumentCommandSets.h"
#include "demo/rawscan/KitImageNBX.h"
#include "demo/ui/rawscan/NbxBatchCommand.h"
#include "demo/ui/rawscan/NbxPair.h"
#include "demo/ui/framework/WorkerCommands.h"

namespace {

void check(bool ok, const KitImage& image) {
    if (!ok)
        throw std::runtime_error(image.GetLastError());
}

// The worker runs the pipelines without undo copies: their samples cannot be restored.
void registerNbxWorkerCommands() {
    static const bool registered = [] {
        registerWorkerCommand(ID_NBX_DEFAULTS,
                              {[](CDemoDoc& doc) { doc.RunNbxDefaults(); }, false});
        registerWorkerCommand(ID_NBX_SCRATCH_DUST,
                              {[](CDemoDoc& doc) { doc.RunNbxScratchDust(); }, false});
        registerWorkerCommand(ID_NBX_INPAINT, {[](CDemoDoc& doc) { doc.RunNbxInpaint(); }, false});
        return true;
    }();
    (void)registered;
}

// Starts a pipeline on the worker of `doc`; both documents show the result when it ends. A
// "Defaults" that ends without an error has aligned the halves.
void startPipeline(CDemoDoc& doc, int id, const std::array<int, 5>& params = {}) {
    const NbxPair pair = nbxPairOf(doc);
    nbxForgetUndo(pair);
    if (!doc.StartImageCommand(id, params))
        return;
    QObject::connect(
        &doc, &CDemoDoc::busyChanged, &doc,
        [&doc, id] {
            if (doc.WorkerRunning())
                return;
            const NbxPair done = nbxPairOf(doc);
            if (id == ID_NBX_DEFAULTS && doc.WorkerError().empty())
                nbxMarkAligned(done);
            nbxRefreshPair(done);
        },
        Qt::SingleShotConnection);
}

bool isRawScanWithImage(const CDemoDoc& doc) {
    return doc.isRawScan && doc.HasImage();
}

// Detection and inpainting work from the infrared half: without one they stay no-ops, and a
// user who asked for them is told why nothing happened.
void sayNothingToDetect(CDemoDoc& doc) {
    if (!g_bBatchMode)
        nbxShowStatus("no infrared half: nothing to detect", &doc);
}

// On halves that "Defaults" has not aligned (its dialog was cancelled) detection and inpainting
// run as asked, and the status bar says why their marks may miss the dust.
void sayIfNotAligned(CDemoDoc& doc) {
    if (!g_bBatchMode && !nbxAligned(nbxPairOf(doc)))
        nbxShowStatus("halves not aligned (Defaults not run): marks may miss the dust", &doc);
}

// The box "Crop..." cuts both halves to: the box of the image's selection, unless that is a
// rectangle the user can turn (this crop does not turn it). None when there is nothing to cut.
std::optional<KitRect> nbxCropBox(const CDemoDoc& doc) {
    if (!isRawScanWithImage(doc) || (doc.rotatableSelection && doc.selectionPointCount == 5) ||
        !doc.image->SelectionIsValid())
        return std::nullopt;
    const KitRect box = doc.image->SelectionGetBox();
    if (box.right <= box.left)
        return std::nullopt;
    return box;
}

// After a crop no selection is left in either half: its outline and box belong to the
// picture that was cut.
void dropSelections(const NbxPair& pair) {
    for (CDemoDoc* doc : {pair.visible, pair.infrared}) {
        if (doc == nullptr)
            continue;
        doc->selectionPointCount = 0;
        if (doc->image)
            doc->image->SelectionDelete();
    }
}

}  // namespace

void addNbxCommands(CDemoDoc& doc) {
    registerNbxWorkerCommands();
    CommandMap& map = doc.commands();
    CDemoDoc* d = &doc;
    // Enabled whatever the document holds; each command says itself when it cannot run.
    // "Crop..." only while there is a selection it can cut, as the image's own Crop.
    map.on(ID_NBX_DEFAULTS, [d] { d->OnNbxDefaults(); });
    map.on(ID_NBX_SCRATCH_DUST, [d] { d->OnNbxScratchAndDustDetection(); });
    map.on(ID_NBX_INPAINT, [d] { d->OnNbxInpaint(); });
    map.on(
        ID_NBX_CROP, [d] { d->OnNbxCrop(); },
        [d](CmdUI& ui) { ui.Enable(!d->IsBusy() && nbxCropBox(*d).has_value()); });
    map.on(ID_NBX_SAVE_TIFF48, [d] { d->OnNbxSave48BitsTiff(); });
    map.on(ID_NBX_BATCH_CONVERSION, [d] { d->OnNbxBatchConversion(); });
    map.on(ID_NBX_BATCH_CONVERSION + 1, [d] { d->OnNbxBatchConversion(); });
}

void CDemoDoc::OnNbxBatchConversion() {
    if (CDemoApp* app = theApp())
        app->OnNbxBatchConversion();
    else
        runNbxBatchConversion(nbxMessageParent());
}

void CDemoDoc::OnNbxDefaults() {
    if (nbxRefuseOutsideARawScan(*this) || RefuseWhileBusy())
        return;
    const NbxPair pair = nbxPairOf(*this);
    if (pair.visible == nullptr)
        return;
    DlgNBXDefaults& dialog = nbxDefaultsDialog(*pair.visible);
    if (!g_bBatchMode && dialog.exec() != QDialog::Accepted)
        return;
    const NbxDefaults& values = dialog.values();
    const auto& row = values.table[size_t(nbxDefaultsRow(image->GetRawScan().dpi))];
    auto apply = [&](KitImage& target) {
        RawScanState& state = target.GetRawScan();
        std::copy(row.begin(), row.end(), state.shifts.begin());
        state.gamma = values.gamma;
        state.irGain = values.irScale;
        state.irOffset = values.irTranslate;
    };
    apply(*image);
    CDemoDoc* partner = linkedDoc;
    if (partner && partner->HasImage()) {
        apply(*partner->image);
        partner->image->GetRawScan().irHolderThreshold = values.irHolderThreshold;
    }
    commandParams = {values.force ? 1 : 0};
    if (!g_bBatchMode)
        startPipeline(*this, ID_NBX_DEFAULTS, commandParams);
}

void CDemoDoc::RunNbxDefaults() {
    const NbxPair pair = nbxPairOf(*this);
    KitImage* visible = pair.visibleImage();
    KitImage* infrared = pair.infraredImage();
    if (visible == nullptr)
        throw std::runtime_error("The raw scan has no visible picture");
    if (infrared) {
        check(nbxRestartAndAllign(*infrared, *visible), *infrared);
        check(nbxApplyGamma(*infrared), *infrared);
    }
    check(nbxRestartAndAllign(*visible, infrared ? *infrared : *visible), *visible);
    check(nbxApplyGamma(*visible), *visible);
    check(nbxNeg2Pos(*visible, commandParams[0]), *visible);
    if (infrared)
        check(nbxConvertTo8BitImage(*infrared), *infrared);
    check(nbxConvertTo8BitImage(*visible), *visible);
}

void CDemoDoc::OnNbxScratchAndDustDetection() {
    if (nbxRefuseOutsideARawScan(*this) || RefuseWhileBusy())
        return;
    const NbxPair pair = nbxPairOf(*this);
    if (pair.visible == nullptr)
        return;
    DlgNBXScratchDust& dialog = nbxScratchDustDialog(*pair.visible);
    if (!g_bBatchMode && dialog.exec() != QDialog::Accepted)
        return;
    const NbxScratchDust values = dialog.values();
    auto apply = [&](KitImage& target) {
        target.GetRawScan().detectRadius = values.pixels;
        target.GetRawScan().detectThreshold = values.threshold;
    };
    apply(*image);
    if (linkedDoc == nullptr || !linkedDoc->HasImage()) {
        sayNothingToDetect(*this);
        return;
    }
    apply(*linkedDoc->image);
    if (!g_bBatchMode) {
        startPipeline(*this, ID_NBX_SCRATCH_DUST);
        sayIfNotAligned(*this);
    }
}

void CDemoDoc::RunNbxScratchDust() {
    const NbxPair pair = nbxPairOf(*this);
    KitImage* visible = pair.visibleImage();
    KitImage* infrared = pair.infraredImage();
    if (visible == nullptr)
        throw std::runtime_error("The raw scan has no visible picture");
    if (infrared) {
        check(nbxScratchDetect(*infrared, *visible), *infrared);
        check(nbxConvertTo8BitImage(*infrared), *infrared);
    }
    check(nbxConvertTo8BitImage(*visible), *visible);
}

void CDemoDoc::OnNbxInpaint() {
    if (nbxRefuseOutsideARawScan(*this) || RefuseWhileBusy())
        return;
    const NbxPair pair = nbxPairOf(*this);
    if (pair.visibleImage() == nullptr)
        return;
    if (pair.infraredImage() == nullptr) {
        sayNothingToDetect(*this);
        return;
    }
    startPipeline(*this, ID_NBX_INPAINT);
    sayIfNotAligned(*this);
}

void CDemoDoc::RunNbxInpaint() {
    const NbxPair pair = nbxPairOf(*this);
    KitImage* visible = pair.visibleImage();
    if (visible == nullptr || pair.infraredImage() == nullptr)
        return;
    check(nbxInpaint(*visible), *visible);
    check(nbxConvertTo8BitImage(*visible), *visible);
}

void CDemoDoc::OnNbxCrop() {
    if (!isRawScanWithImage(*this) || RefuseWhileBusy())
        return;
    const std::optional<KitRect> cropBox = nbxCropBox(*this);
    if (!cropBox)
        return;
    const KitRect box = *cropBox;
    const NbxPair pair = nbxPairOf(*this);
    nbxForgetUndo(pair);
    try {
        if (KitImage* infrared = pair.infraredImage(); infrared && pair.visibleImage()) {
            check(nbxCrop(*infrared, box), *infrared);
            check(nbxConvertTo8BitImage(*infrared), *infrared);
        }
        if (KitImage* visible = pair.visibleImage()) {
            check(nbxCrop(*visible, box), *visible);
            check(nbxConvertTo8BitImage(*visible), *visible);
        }
    } catch (const std::exception& error) {
        nbxShowError(QString::fromStdString(error.what()));
    }
    dropSelections(pair);
    nbxRefreshPair(pair);
}
