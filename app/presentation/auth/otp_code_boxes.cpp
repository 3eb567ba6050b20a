/*
 * Keeps six texts of at most one ASCII digit each and the focused index, so the joined code has
 * six characters exactly when all boxes are filled. An edit is filtered to digits and compared
 * with the held text, then written, spread over several boxes or dropped.
 */
#include "presentation/auth/otp_code_boxes.h"

#include <algorithm>

namespace mirel {

namespace {

QString digitsOf(const QString &text)
{
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits;
}

bool isBox(int index) { return index >= 0 && index < OtpCodeBoxes::boxCount; }

} // namespace

OtpCodeBoxes::OtpCodeBoxes(Input input) : m_input(input) {}

QString OtpCodeBoxes::box(int index) const { return isBox(index) ? m_boxes[size_t(index)] : QString(); }

QString OtpCodeBoxes::code() const
{
    QString joined;
    for (const QString &b : m_boxes)
        joined += b;
    return joined;
}

bool OtpCodeBoxes::edit(int index, const QString &text)
{
    if (!isBox(index))
        return false;
    QString digits = digitsOf(text);
    // Cut before the comparison, so this mode never reaches spread(): typing 7 after a held 3
    // gives "37", cut to "3", which counts as no change.
    if (m_input == Input::FirstCharacter)
        digits.truncate(1);
    QString &current = m_boxes[size_t(index)];
    if (digits == current)
        return false;
    const int last = boxCount - 1;
    if (digits.size() > 1) {
        spread(index, digits);
        return true;
    }
    current = digits;
    if (digits.isEmpty()) {
        if (m_input == Input::Spread && index > 0)
            m_focus = index - 1;
    } else if (index < last) {
        m_focus = index + 1;
    } else if (m_input == Input::Spread) {
        m_focus = noFocus;
    }
    return true;
}

void OtpCodeBoxes::spread(int index, const QString &digits)
{
    // With "789" in box 4, written is min(3, 6 - 4) = 2: boxes 4 and 5 get 7 and 8, the 9 is
    // dropped, and the focus becomes min(4 + 3, 5) = 5.
    const int written = std::min<int>(int(digits.size()), boxCount - index);
    for (int k = 0; k < written; ++k)
        m_boxes[size_t(index + k)] = digits.mid(k, 1);
    m_focus = std::min<int>(index + int(digits.size()), boxCount - 1);
}

bool OtpCodeBoxes::backspace(int index)
{
    if (!isBox(index) || index == 0 || !m_boxes[size_t(index)].isEmpty())
        return false;
    m_boxes[size_t(index - 1)].clear();
    m_focus = index - 1;
    return true;
}

void OtpCodeBoxes::setFocus(int index) { m_focus = isBox(index) ? index : noFocus; }

} // namespace mirel
