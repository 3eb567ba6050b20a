import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The sign-in landing: logo, tagline, the provider buttons, the e-mail button and the terms line.
// Every decision is the view model's (AuthLandingModel).
Rectangle {
    id: root
    objectName: "authLandingPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.surface

    // What the spacers share (2 : 3 : 1 above the logo, above the buttons, under the terms).
    readonly property real spare: Math.max(0, height - (logo.height + 12 + tagline.height + googleButton.height + 8
                                                          + microsoftButton.height + 8 + emailButton.height + 24
                                                          + termsLine.height + termsLink.height))

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 0

        Item { Layout.preferredHeight: root.spare * 2 / 6 }
        SvgIcon {
            id: logo
            objectName: "landingLogo"
            name: "assets/images/ic_mirel_big.svg"
            width: 140
            height: 42
            Layout.preferredWidth: 140
            Layout.preferredHeight: 42
            Layout.alignment: Qt.AlignHCenter
        }
        Item { Layout.preferredHeight: 12 }
        InterText {
            id: tagline
            objectName: "landingTagline"
            text: "Conversations in. Execution out."
            fontSize: 16
            color: Colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Item { Layout.preferredHeight: root.spare * 3 / 6 }
        CircularButton {
            id: googleButton
            objectName: "googleButton"
            text: "Continue with Google"
            imagePath: "assets/images/ic_google.svg"
            backgroundColor: Colors.surface
            textColor: Colors.textPrimary
            btnBorderColor: Colors.border
            loaderColour: Colors.accent
            loaderReplacesContent: true
            isLoading: root.viewModel ? root.viewModel.googleLoading : false
            Layout.fillWidth: true
            onClicked: root.viewModel.continueWithGoogle()
        }
        Item { Layout.preferredHeight: 8 }
        CircularButton {
            id: microsoftButton
            objectName: "microsoftButton"
            text: "Continue with Microsoft"
            imagePath: "assets/images/ic_microsoft.svg"
            backgroundColor: Colors.surface
            textColor: Colors.textPrimary
            btnBorderColor: Colors.border
            loaderColour: Colors.accent
            loaderReplacesContent: true
            isLoading: root.viewModel ? root.viewModel.microsoftLoading : false
            Layout.fillWidth: true
            onClicked: root.viewModel.continueWithMicrosoft()
        }
        Item { Layout.preferredHeight: 8 }
        Button {
            id: emailButton
            objectName: "emailButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            contentItem: InterMediumText {
                text: "Continue with Email"
                fontSize: 16
                color: Colors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 48
                color: "transparent"
                border.width: 1
                border.color: Colors.border
            }
            onClicked: root.viewModel.continueWithEmail()
        }
        Item { Layout.preferredHeight: 24 }
        InterText {
            id: termsLine
            text: "By continuing, I agree to Mirel's "
            fontSize: 14
            color: Colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        InterMediumText {
            id: termsLink
            objectName: "termsLink"
            text: "Terms & Privacy Policy"
            fontSize: 14
            color: Colors.accent
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.viewModel.openTerms()
            }
        }
        Item { Layout.preferredHeight: root.spare / 6 }
    }
}
