// "Batch Conversion...": the batch dialog, shown modally.
#pragma once

class QWidget;

void runNbxBatchConversion(QWidget* parent);
