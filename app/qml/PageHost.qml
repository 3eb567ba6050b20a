import QtQuick
import QtQuick.Controls.Basic

// One page of the stack: loads the page's component from the page table with the page, the
// router, the theme and the page's view model. A page that fails to load shows nothing.
// The page in front holds the keyboard focus; Escape that the page leaves untaken goes to the
// page table (the page's own back, or a pop).
FocusScope {
    id: host
    property var page: ({})
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    // The page's own root, once loaded (the snack bars look for its `snackBarAbove` there).
    readonly property Item content: loader.item
    focus: true

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        visible: status === Loader.Ready
        onLoaded: item.focus = true
    }

    Keys.onEscapePressed: (event) => { event.accepted = host.pageTable.escape(host.page.id) }
    // A page that comes to the front under an open sheet leaves the focus to the sheet.
    StackView.onActivated: if (host.router.sheet.screen === undefined) host.forceActiveFocus()

    Component.onCompleted: loader.setSource(pageTable.componentFor(page.screen), {
        page: host.page,
        router: host.router,
        pageTable: host.pageTable,
        theme: host.theme,
        viewModel: host.pageTable.viewModelFor(host.page.id)
    })
}
