.pragma library

// The button group (a row named "ButtonGroup") that an icon sits in, or null.
function findButtonGroup(item) {
    var candidate = item ? item.parent : null;
    while (candidate) {
        if (candidate.objectName === "ButtonGroup")
            return candidate;
        candidate = candidate.parent;
    }
    return null;
}

// True when a label's text overflows its box by more than the tolerance
// factor and the font can still shrink.
function labelNeedsShrinking(label, tolerance) {
    if (!label.visible)
        return false;
    return labelOverflows(label, tolerance);
}

// The same whether the label is drawn or not (labels are hidden while the
// window is being resized): its text is laid out all the same.
function labelOverflows(label, tolerance) {
    if (label.font.pixelSize <= 3 || label.text === "")
        return false;
    return label.contentWidth > label.width * tolerance
            || label.contentHeight > label.height * tolerance;
}
