// Character classes and monster attributes.

// Must-have keys shared by every class, so that a forgotten key is inherited
// instead of read as 0.
ClassBase {
    Type Class
    BaseOnly 1
    PlayerClass 0
    Scale 1.0
    Radius 16
}
