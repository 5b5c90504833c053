/*
 * Converts the edits' texts into typed values: integers go through a shared parser and message
 * builder, while floats and texts check their own limits. A failing read leaves the value
 * unchanged and returns the message; a good one stores the value and returns nothing.
 */
#include "demo/ui/dialogs/DlgFields.h"

#include <cmath>

std::optional<long long> parseInteger(const QString& text) {
    bool ok = false;
    // Surrounding spaces are ignored, and an empty text fails to parse.
    const long long v = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

QString integerFieldMessage(bool isByte, bool isUnsigned, bool ranged, long long low,
                            long long high) {
    if (ranged || isByte)
        return QString("Please enter an integer between %1 and %2.").arg(low).arg(high);
    if (isUnsigned)
        return "Please enter a positive integer.";
    return "Please enter an integer.";
}

template <typename T>
std::optional<QString> IntegerField<T>::read() {
    constexpr bool isByte = sizeof(T) == 1;
    constexpr bool isUnsigned = std::numeric_limits<T>::min() == 0;
    const long long low = ranged_ ? (long long)min_ : (long long)std::numeric_limits<T>::min();
    const long long high = ranged_ ? (long long)max_ : (long long)std::numeric_limits<T>::max();
    const std::optional<long long> parsed = parseInteger(edit_->text());
    const bool typeFits = parsed && *parsed >= (long long)std::numeric_limits<T>::min() &&
                          *parsed <= (long long)std::numeric_limits<T>::max();
    // For example an unranged ULongField given "-1" does not fit the type and gets "Please enter a
    // positive integer."; a ByteField ranged 1..255 given "300" still gets the range message.
    if (!typeFits || *parsed < low || *parsed > high) {
        // A text that is no number of the type gets the type's message; one outside the
        // range the range's message.
        const bool showRange = ranged_ && typeFits;
        return integerFieldMessage(isByte, isUnsigned, showRange || (isByte && ranged_), low, high);
    }
    value = T(*parsed);
    return std::nullopt;
}

// read() is defined only here, so these three types are the ones that link; LongField shares
// int32_t.
template class IntegerField<uint8_t>;
template class IntegerField<int32_t>;
template class IntegerField<uint32_t>;

std::optional<QString> FloatField::read() {
    bool ok = false;
    const double v = edit_->text().trimmed().toDouble(&ok);
    // Converting to float first rejects numbers beyond float's range, such as 1e39, which become
    // infinite.
    if (!ok || !std::isfinite(float(v)))
        return QString("Please enter a number.");
    if (ranged_ && (v < min_ || v > max_))
        return QString("Please enter a number between %1 and %2.").arg(min_).arg(max_);
    value = float(v);
    return std::nullopt;
}

std::optional<QString> TextField::read() {
    const QString text = edit_->text();
    // A limit of zero or less accepts any length.
    if (maxChars_ > 0 && text.size() > maxChars_)
        return QString("Please enter no more than %1 characters.").arg(maxChars_);
    value = text;
    return std::nullopt;
}
