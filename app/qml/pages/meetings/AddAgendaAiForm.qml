import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// AddAgendaAiForm over the C++ form of the same name, at most two thirds of the window high: the
// clear icon, the description field (focused when the form opens, so typing goes to it and not to
// the page under the sheet), the send arrow (opaque and tappable only with text) and, while the
// agenda is generated, a half-transparent layer with a spinner.
Item {
    id: form
    property QtObject model
    property QtObject overlay
    readonly property real maxHeight: (Window.window ? Window.window.height : 900) * 2 / 3

    width: parent ? parent.width : 480
    implicitHeight: Math.min(maxHeight, 16 + 24 + 8 + 160 + 8 + 32 + 16)

    SvgIcon {
        objectName: "agendaAiClear"
        x: form.width - 16 - width
        y: 16
        name: "0xE868"
        size: 24
        color: Colors.textPrimary
        TapHandler { onTapped: { field.text = ""; if (form.model) form.model.clear() } }
    }

    TextArea {
        id: field
        objectName: "agendaAiField"
        x: 16
        y: 48
        width: form.width - 32
        height: Math.max(40, form.height - y - 56)
        focus: true
        wrapMode: TextEdit.Wrap
        placeholderText: "Whats this meeting about?"
        placeholderTextColor: Colors.textHint
        font: TextStyles.font("Inter", 16, 400)
        color: Colors.textPrimary
        background: null
        onTextChanged: if (form.model && form.model.text !== text) form.model.text = text
        // The sheet's frames are focus scopes without focus: take it through them.
        Component.onCompleted: forceActiveFocus()
    }
    Text {
        textFormat: Text.PlainText
        objectName: "agendaAiError"
        x: 16
        anchors.top: field.bottom
        visible: text.length > 0
        text: form.model ? form.model.textError : ""
        font: TextStyles.font("Inter", 12, 400)
        color: Colors.destructive
    }

    SvgIcon {
        objectName: "agendaAiSend"
        x: form.width - 16 - width
        y: form.height - 16 - height
        name: "assets/images/icon_arrow_up_black.webp"
        size: 32
        opacity: form.model && form.model.hasText ? 1.0 : 0.4
        TapHandler {
            enabled: form.model ? form.model.hasText : false
            onTapped: form.model.send()
        }
    }

    Rectangle {
        objectName: "agendaAiGenerating"
        anchors.fill: parent
        visible: form.model ? form.model.generating : false
        color: "#80FFFFFF"
        KitSpinner { anchors.centerIn: parent; color: Colors.textPrimary }
        MouseArea { anchors.fill: parent }
    }
}
