#!/usr/bin/env python3
"""Makes the web edition's folder from its parts (Web.cmake runs it as the last step).

    make-site.py PARTS SITE

PARTS holds every file of the folder under its plain name: the page (index.html,
quorbel-page.css, quorbel-page.js), the game (quorbel.js, quorbel.wasm), its data package
(quorbel-data.js, quorbel.data), the icons, the web app manifest and the service worker
(quorbel-sw.js), and licenses/. SITE is emptied and filled with:

  - the WebAssembly and the data package compressed with gzip (".gzip": no server takes
    that for an encoding of its own), which the page unpacks as it loads them, so the
    folder is small without any compression by the server;
  - every file but index.html, the service worker and the licences named after its content
    (quorbel-page-<hash>.js, quorbel-<hash>.wasm.gzip, ...), so that a browser never pairs a
    cached file of one build with a file of another;
  - index.html and the manifest with those names put in, and index.html marked with the
    version of the whole set (a hash of all of it);
  - the service worker with that version and the list of the set's files, which it keeps
    in a cache of that version.
"""

import gzip
import hashlib
import json
import pathlib
import re
import shutil
import sys

# Files that keep their names: the page's address and the worker's own (the browser
# checks the worker's script for changes by its name).
FIXED = {"index.html", "quorbel-sw.js"}
COMPRESSED = {"quorbel.wasm", "quorbel.data"}
# Written after the files they name have their names.
NAMING = ["quorbel.webmanifest", "index.html", "quorbel-sw.js"]


def content_name(name, data):
    digest = hashlib.sha256(data).hexdigest()[:10]
    stem, dot, ext = name.partition(".")
    return stem + "-" + digest + dot + ext


def put_names(text, names, source):
    """Replaces every quoted plain name of the set in `text` with its content name; a quoted
    name that looks like one of the folder's files but is not in the set stops the build."""

    def replace(match):
        quote, name = match.group(1), match.group(2)
        if name in names:
            return quote + names[name] + quote
        return match.group(0)

    text = re.sub(r"([\"'])([A-Za-z0-9_.-]+\.(?:js|css|wasm|data|png|svg|webmanifest))\1",
                  replace, text)
    for name in re.findall(r"[\"']((?:quorbel|icon)[A-Za-z0-9_-]*\.(?:js|css|png|svg))[\"']",
                           text):
        if name not in names.values() and name not in FIXED:
            sys.exit("make-site.py: %s names %s, which the folder does not hold" % (source, name))
    return text


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make-site.py PARTS SITE")
    parts = pathlib.Path(sys.argv[1])
    site = pathlib.Path(sys.argv[2])
    if site.exists():
        shutil.rmtree(site)
    site.mkdir(parents=True)

    names = {}  # plain name -> name in the folder
    contents = {}  # name in the folder -> bytes
    for path in sorted(parts.iterdir()):
        if not path.is_file() or path.name in FIXED or path.name in NAMING:
            continue
        data = path.read_bytes()
        name = path.name
        if name in COMPRESSED:
            # mtime 0 and no file name inside: the same input gives the same bytes.
            data = gzip.compress(data, compresslevel=9, mtime=0)
            name += ".gzip"
        names[path.name] = content_name(name, data)
        contents[names[path.name]] = data

    manifest = put_names((parts / "quorbel.webmanifest").read_text("utf-8"), names,
                         "quorbel.webmanifest").encode("utf-8")
    names["quorbel.webmanifest"] = content_name("quorbel.webmanifest", manifest)
    contents[names["quorbel.webmanifest"]] = manifest

    page = put_names((parts / "index.html").read_text("utf-8"), names, "index.html")
    version = hashlib.sha256((page + "\n".join(sorted(contents))).encode("utf-8")).hexdigest()[:16]
    marker = '<meta name="quorbel-version" content="%s">' % version
    charset = '<meta charset="utf-8">\n'
    if charset not in page:
        sys.exit("make-site.py: index.html has no " + charset.strip())
    page = page.replace(charset, charset + marker + "\n", 1)

    worker = (parts / "quorbel-sw.js").read_text("utf-8")
    for placeholder, value in (("@VERSION@", json.dumps(version)),
                               ("@FILES@", json.dumps(sorted(contents)))):
        if placeholder not in worker:
            sys.exit("make-site.py: quorbel-sw.js lacks " + placeholder)
        worker = worker.replace(placeholder, value)

    for name, data in contents.items():
        (site / name).write_bytes(data)
    (site / "index.html").write_text(page, "utf-8")
    (site / "quorbel-sw.js").write_text(worker, "utf-8")
    if (parts / "licenses").is_dir():
        shutil.copytree(parts / "licenses", site / "licenses")
    print("make-site.py: version %s, %d files" % (version, len(contents) + 2))


if __name__ == "__main__":
    main()
