.pragma library

// Whether a text is an acceptable address of the outside point-cloud
// service: https only (the service receives the account's password and
// scans), a host name or bracketed IPv6 address, an optional port and path,
// no user information and no blanks. One leading "#" or "%" chooses the
// service's sign-in (basic or browser) and is not part of the address.
function isSecure(address) {
    if (typeof address !== "string")
        return false;
    var pattern = /^[#%]?https:\/\/(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*)(:[0-9]{1,5})?(\/[^\s]*)?$/;
    return pattern.test(address);
}
