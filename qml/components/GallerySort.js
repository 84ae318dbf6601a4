.pragma library

// Sort codes of the gallery: 0/1 name, 2/3 creation date, 4/5 modification
// date; the odd code is descending.

// Another key, keeping the present direction.
function codeForKey(currentCode, keyBase) {
    return keyBase + (currentCode % 2 === 1 ? 1 : 0);
}

// The present key in the given direction.
function codeForDirection(currentCode, descending) {
    return currentCode - (currentCode % 2) + (descending ? 1 : 0);
}
