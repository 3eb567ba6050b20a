import QtQuick
import QtQuick.Dialogs

// The system's open-file panel for one file, made by QmlFilePanel. `done` carries the chosen
// file's URL, or empty text when the panel was cancelled.
FileDialog {
    signal done(string fileUrl)
    fileMode: FileDialog.OpenFile
    onAccepted: done(selectedFile.toString())
    onRejected: done("")
}
