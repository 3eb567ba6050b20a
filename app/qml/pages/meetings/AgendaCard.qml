import QtQuick
import Mirel
import "../../ui_kit"

// AgendaCard: the meeting's agenda in a white card (0.5 border #D0D2D8, radius 12, a faint
// shadow): the heading "Agenda" and the body the view model resolved; the body is grey when it is
// the "No agenda available" notice.
Item {
    id: card
    property string body
    property bool empty: false

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 32

    KitShadow {
        target: box
        radius: 12
        shadows: [{color: Colors.shadowFaint, dx: 0, dy: 1, blur: 2, spread: 0}]
    }
    Rectangle {
        id: box
        objectName: "agendaCard"
        anchors.fill: parent
        color: Colors.surface
        radius: 12
        border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
        border.color: Colors.inputBorder
    }
    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8
        InterMediumText {
            objectName: "agendaHeading"
            width: parent.width
            text: "Agenda"
            fontSize: 16
            fontWeight: 500
            lineHeightMultiple: 1.5
            letterSpacingValue: -0.32
            color: Colors.textPrimary
        }
        InterText {
            objectName: "agendaBody"
            width: parent.width
            text: card.body
            fontSize: 14
            lineHeightMultiple: 1.43
            letterSpacingValue: -0.28
            color: card.empty ? Colors.textSecondary : Colors.textPrimary
        }
    }
}
