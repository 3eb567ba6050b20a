import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// One onboarding question: the banner, the question and its subtitle, the options (or a
// placeholder while the languages load, or why there are none with "Retry") and the Next/Skip
// button. UserPreferenceSelectionModel decides.
Rectangle {
    id: root
    objectName: "userPreferencePage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    ProfileTopBar {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: ""
        onBack: root.viewModel.back()
    }

    Column {
        id: head
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; margins: 24 }
        spacing: 8
        SvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 72
            name: root.viewModel ? root.viewModel.icon : ""
        }
        InterMediumText {
            objectName: "onboardingQuestion"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.viewModel ? root.viewModel.question : ""
            fontSize: 20
        }
        InterText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.viewModel ? root.viewModel.subtitle : ""
            fontSize: 14
            color: Colors.textSecondary
        }
    }

    KitSpinner {
        anchors.centerIn: parent
        width: 28; height: 28
        color: Colors.textPrimary
        visible: root.viewModel && root.viewModel.loadingLanguages
    }

    // Step 0 without languages: what happened, and a way to ask again.
    Column {
        objectName: "onboardingLanguagesFailed"
        anchors { top: head.bottom; topMargin: 48; left: parent.left; right: parent.right; leftMargin: 24; rightMargin: 24 }
        spacing: 12
        visible: !!root.viewModel && root.viewModel.languagesFailed && !root.viewModel.loadingLanguages
        InterText {
            objectName: "onboardingLanguagesFailedText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Couldn\u2019t load the languages. Check your connection and try again."
            fontSize: 15
            color: Colors.textSecondary
        }
        InterText {
            objectName: "onboardingLanguagesRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Retry"
            fontSize: 15
            fontWeight: 500
            color: Colors.brand
            MouseArea {
                anchors { fill: parent; margins: -8 }
                cursorShape: Qt.PointingHandCursor
                onClicked: root.viewModel.retryLanguages()
            }
        }
    }

    ListView {
        objectName: "onboardingOptions"
        anchors { top: head.bottom; left: parent.left; right: parent.right; bottom: nextButton.top; margins: 24 }
        clip: true
        spacing: 8
        visible: !!root.viewModel && !root.viewModel.loadingLanguages && !root.viewModel.languagesFailed
        model: root.viewModel ? root.viewModel.options : []
        delegate: Rectangle {
            id: optionRow
            required property var modelData
            required property int index
            objectName: "onboardingOption_" + index
            width: ListView.view.width
            height: 52
            radius: 12
            color: Colors.surface
            border.width: 1
            border.color: modelData.selected ? Colors.accent : Colors.border
            InterText {
                anchors { left: parent.left; leftMargin: 16; right: check.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                textFormat: Text.PlainText
                text: optionRow.modelData.label
                fontSize: 15
                elide: Text.ElideRight
            }
            SvgIcon {
                id: check
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                size: 22
                name: optionRow.modelData.selected ? "icon_check_selected" : "icon_check"
            }
            MouseArea { anchors.fill: parent; onClicked: root.viewModel.toggle(optionRow.modelData.key) }
        }
    }

    Item {
        id: nextButton
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 24 }
        height: 48
        RoundRectButton {
            objectName: "onboardingNext"
            label: root.viewModel ? root.viewModel.buttonTitle : "Next"
            backgroundColor: Colors.textPrimary
            borderColor: Colors.textPrimary
            textColor: Colors.textOnColor
            onClicked: root.viewModel.press()
        }
    }
}
