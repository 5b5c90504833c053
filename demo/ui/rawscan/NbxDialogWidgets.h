// What the raw-scan dialogs share: numbered controls, reading them, the OK and Cancel row.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QBoxLayout;
class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

// The object name a control with dialog id `id` gets ("1054").
QString nbxControlName(int id);
// A line edit named after its id.
QLineEdit* makeNbxEdit(QWidget* parent, int id, int width = 56);
// A push button named after its id.
QPushButton* makeNbxButton(QWidget* parent, int id, const QString& text);
// The number in an edit, or nothing when it holds none.
std::optional<int32_t> nbxEditInt(const QLineEdit* edit);
std::optional<double> nbxEditDouble(const QLineEdit* edit);
// A row with OK (icon 155, object name "ok") and Cancel (icon 154, "cancel"); OK calls
// `onOk` (which accepts when the values are good), Cancel rejects.
void addNbxOkCancel(QDialog* dialog, QBoxLayout* layout, const std::function<void()>& onOk);
// A message about a raw-scan setting, through the dialog seam.
void showNbxProblem(QWidget* parent, const QString& text);
