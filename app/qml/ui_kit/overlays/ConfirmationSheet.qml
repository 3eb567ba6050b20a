import QtQuick
import Mirel
import ".."

// The confirmation content as a sheet's content: the confirm button closes the sheet with true,
// the secondary button with false.
ConfirmationDialogContent {
    id: sheet
    property QtObject overlay: null
    onConfirmPressed: if (sheet.overlay) sheet.overlay.close(true)
    onSecondaryPressed: if (sheet.overlay) sheet.overlay.close(false)
}
