#pragma once
// The six digit boxes of a one-time code, as plain data: their texts and which box has the focus.
// The view forwards each box's text changes and Backspace key-downs; the model applies the boxes'
// rules and answers whether anything changed, so the view rebuilds and, for the sign-up and reset
// screens, submits once the code is complete.
//
// Two input behaviours:
// - FirstCharacter: a box keeps only the first digit of what is typed or pasted into it; a box
//   that receives a digit moves the focus to the next box (the last box keeps it).
// - Spread: a longer text (a paste, or typing into a filled box) is spread one digit per box from
//   the edited box on, extra digits dropped, and the focus lands after the last digit written;
//   a digit in the last box removes the focus, and emptying a box moves the focus back one box.
// In both, Backspace in an empty box clears the previous box and focuses it. Only ASCII digits are
// kept, whatever the keyboard sends.

#include <QString>
#include <array>

namespace mirel {

class OtpCodeBoxes {
public:
    static constexpr int boxCount = 6;
    static constexpr int noFocus = -1;
    enum class Input { FirstCharacter, Spread };

    explicit OtpCodeBoxes(Input input = Input::FirstCharacter);

    Input input() const { return m_input; }
    QString box(int index) const;
    int focus() const { return m_focus; }
    // The boxes' texts joined in order.
    QString code() const;
    bool isComplete() const { return code().size() == boxCount; }

    // The text of box `index` became `text` (typed or pasted). Answers false when the box's
    // filtered text is what it already held: then nothing happens, as for no change at all.
    bool edit(int index, const QString &text);
    // A Backspace key-down in box `index`: acts only when that box is empty and not the first.
    bool backspace(int index);
    // The user put the focus on a box (a tap), or the view dropped it (noFocus). No box has the
    // focus at first.
    void setFocus(int index);

private:
    void spread(int index, const QString &digits);

    Input m_input;
    std::array<QString, boxCount> m_boxes;
    int m_focus = noFocus;
};

} // namespace mirel
