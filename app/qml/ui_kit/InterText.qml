// interText: text in interTextStyle (Inter, 20 pt unless told otherwise).
KitText {
    fontFamily: "Inter"
    fontSize: 20
}
