import QtQuick
import Mirel

// One shape of a loading skeleton with a shimmer running across it: `baseColor` with a
// `highlightColor` band. The band's place is `phase` (-1: left of the skeleton, 1: right of it),
// shared by every box of one skeleton and driven by its ShimmerPhase, so the boxes shimmer as
// one; `span` is the skeleton's width and `offset` this box's left edge within it.
Rectangle {
    id: box
    property real phase: -1
    property real span: width
    property real offset: 0
    property color baseColor: Colors.shimmerBase
    property color highlightColor: Colors.shimmerHighlight

    // A stop of the band (0..1 over the skeleton's width) in this box's own width, kept in 0..1.
    function at(p) {
        return box.width > 0 ? Math.max(0, Math.min(1, ((p + box.phase) * box.span - box.offset) / box.width)) : 0
    }
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: box.at(0.35); color: box.baseColor }
        GradientStop { position: box.at(0.5); color: box.highlightColor }
        GradientStop { position: box.at(0.65); color: box.baseColor }
    }
}
