import QtQuick

// One page of the stack: loads the page's component from the page table with the page, the
// router, the theme and the page's view model. A page that fails to load shows nothing.
Item {
    id: host
    property var page: ({})
    property QtObject router
    property QtObject pageTable
    property QtObject theme

    Loader {
        id: loader
        anchors.fill: parent
        visible: status === Loader.Ready
    }

    Component.onCompleted: loader.setSource(pageTable.componentFor(page.screen), {
        page: host.page,
        router: host.router,
        pageTable: host.pageTable,
        theme: host.theme,
        viewModel: host.pageTable.viewModelFor(host.page.id)
    })
}
