// Keyboard use of the styled controls: Tab and Backtab go through the data
// object, which keeps the focus inside the topmost overlay; without it (a
// control tested on its own) the usual focus chain applies.
function tab(item, forward) {
    if (typeof mainData === "undefined" || !mainData || !mainData.moveTabFocus)
        return false;
    return mainData.moveTabFocus(item, forward);
}
