// Opening an address outside the window, as the product's front end does it: through the host's
// "open_url" command inside the desktop host, in a new browser tab elsewhere.
"use strict";

(function () {
    function tellUserToOpen(url) {
        alert("Opening the browser failed. Please visit this address by hand:\n" + url);
    }

    // Hands `url` on and answers at once; a failure reaches the user as an alert.
    function openExternalUrl(url) {
        const host = window.__HOST__;
        if (typeof host === "undefined") {
            window.open(url, "_blank");
            return true;
        }
        if (host === null || typeof host.invoke !== "function") {
            tellUserToOpen(url);
            return true;
        }
        host.invoke("open_url", { url: url }).catch(function () {
            tellUserToOpen(url);
        });
        return true;
    }

    window.openExternalUrl = openExternalUrl;

    document.addEventListener("click", function (event) {
        const target = event.target instanceof Element ? event.target.closest("[data-open-url]") : null;
        if (target === null)
            return;
        event.preventDefault();
        openExternalUrl(target.getAttribute("data-open-url"));
    });
})();
