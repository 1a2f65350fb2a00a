// The stand-in page's script: shows that scripts, images and the manifest come from the app origin.
"use strict";

(function () {
    const status = document.getElementById("status");
    const mark = document.getElementById("mark");
    const imageShown = mark !== null && mark.complete && mark.naturalWidth > 0;
    status.textContent = "Page script loaded from " + window.location.origin + (imageShown ? "; image shown." : ".");

    fetch("manifest.json")
        .then((response) => response.json())
        .then((manifest) => {
            status.dataset.manifestName = manifest.name;
        })
        .catch(() => {
            status.dataset.manifestName = "";
        });
})();
