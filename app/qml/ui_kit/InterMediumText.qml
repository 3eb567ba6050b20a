// interMediumText: text in family "InterMedium" (Inter at weight 500 or more); the size is a
// required argument of the helper.
KitText {
    fontFamily: "InterMedium"
    required fontSize
}
