import QtQuick

// How a screen shows text from outside the program: names and headlines from the server, the
// server's and the network's error texts, drafts, file names. Text guesses rich text when its
// format is left to it, and markup in such a string would then format it and fetch the images
// it names, so text the program did not write itself goes through this component (or a Text
// with textFormat: Text.PlainText), never through a bare Text. Assistive technology reads the
// text as the item's name.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
