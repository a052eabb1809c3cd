#!/usr/bin/env python3
"""Checks quorbel.exe as Windows will see it: a 64-bit GUI-subsystem program that imports
only DLLs of Windows itself (no MinGW, SDL or SQLite DLL to ship beside it), with an icon,
version information naming the game, and a manifest asking for per-monitor DPI awareness
and the version 6 common controls.

    check_exe.py --objdump x86_64-w64-mingw32-objdump quorbel.exe
"""
import argparse
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

# DLLs that every Windows 7 to 11 has in System32.
SYSTEM_DLLS = {
    "advapi32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
    "oleaut32.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "version.dll",
    "winmm.dll", "cfgmgr32.dll", "hid.dll",
}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

# The manifest's namespaces. Windows refuses to start a program whose manifest is malformed
# or puts an element in the wrong namespace ("side-by-side configuration is incorrect");
# Wine does not care, so the structure is checked here.
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPAT = "urn:schemas-microsoft-com:compatibility.v1"
WS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
# Windows 7, 8, 8.1 and 10/11 (the IDs Microsoft gives for each).
SUPPORTED_OS = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}


def manifest_problems(text):
    """What is wrong with the application manifest, as a list of texts (empty: nothing)."""
    try:
        root = ET.fromstring(text.encode("utf-8"))
    except ET.ParseError as e:
        return ["the manifest is no well-formed XML: %s" % e]
    problems = []

    def one(path, what):
        found = root.findall(path)
        if len(found) != 1:
            problems.append("%s: %d elements %s" % (what, len(found), path))
            return None
        return found[0]

    if root.tag != "{%s}assembly" % ASM_V1 or root.get("manifestVersion") != "1.0":
        problems.append("the root is %s manifestVersion %r, not asm.v1 assembly 1.0"
                        % (root.tag, root.get("manifestVersion")))
    identity = one("{%s}assemblyIdentity" % ASM_V1, "identity")
    if identity is not None and (identity.get("type") != "win32" or
                                 identity.get("processorArchitecture") != "amd64" or
                                 not re.fullmatch(r"\d+\.\d+\.\d+\.\d+", identity.get("version", ""))):
        problems.append("the identity is %r" % identity.attrib)
    level = one("{%s}trustInfo/{%s}security/{%s}requestedPrivileges/{%s}requestedExecutionLevel"
                % (ASM_V3, ASM_V3, ASM_V3, ASM_V3), "execution level")
    if level is not None and (level.get("level") != "asInvoker" or level.get("uiAccess") != "false"):
        problems.append("the execution level is %r" % level.attrib)
    oses = {e.get("Id") for e in root.findall("{%s}compatibility/{%s}application/{%s}supportedOS"
                                              % (COMPAT, COMPAT, COMPAT))}
    if oses != SUPPORTED_OS:
        problems.append("supported systems %s, expected Windows 7 to 11 %s" % (sorted(oses), sorted(SUPPORTED_OS)))
    settings = "{%s}application/{%s}windowsSettings/" % (ASM_V3, ASM_V3)
    aware = one(settings + "{%s}dpiAware" % WS_2005, "dpiAware (2005 namespace)")
    if aware is not None and aware.text.strip().lower() != "true/pm":
        problems.append("dpiAware is %r" % aware.text)
    awareness = one(settings + "{%s}dpiAwareness" % WS_2016, "dpiAwareness (2016 namespace)")
    if awareness is not None and [v.strip() for v in awareness.text.split(",")][:1] != ["PerMonitorV2"]:
        problems.append("dpiAwareness is %r" % awareness.text)
    controls = one("{%s}dependency/{%s}dependentAssembly/{%s}assemblyIdentity" % (ASM_V1, ASM_V1, ASM_V1),
                   "dependency")
    expected = {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
                "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"}
    if controls is not None and controls.attrib != expected:
        problems.append("the dependency is %r, expected %r" % (controls.attrib, expected))
    return problems


def fail(message):
    print("FAIL: " + message)
    return 1


def resources(data):
    """{type id: [(name id, bytes)]} of the PE file's resource section."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise ValueError("not a 64-bit (PE32+) file")
    rsrc_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
    table = optional + optional_size
    for i in range(sections):
        _, vsize, vaddr, rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if vaddr <= rsrc_rva < vaddr + max(vsize, rsize):
            base = raw + rsrc_rva - vaddr
            delta = vaddr - raw
            break
    else:
        return {}

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, base + offset + 12)
        for k in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * k)
            yield name, target

    found = {}
    for type_id, type_target in entries(0):
        for name_id, name_target in entries(type_target & 0x7FFFFFFF):
            for _, leaf in entries(name_target & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                found.setdefault(type_id, []).append((name_id, data[rva - delta:rva - delta + size]))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("exe")
    args = parser.parse_args()

    dump = subprocess.run([args.objdump, "-p", args.exe], capture_output=True, text=True,
                          check=True).stdout
    imports = sorted({m.lower() for m in re.findall(r"^\s*DLL Name: (\S+)", dump, re.M)})
    print("imports: " + " ".join(imports))
    foreign = [d for d in imports if d not in SYSTEM_DLLS]
    if foreign:
        return fail("imports DLLs that Windows does not have: " + " ".join(foreign))
    if not re.search(r"^Subsystem\s+00000002\s+\(Windows GUI\)", dump, re.M):
        return fail("not a GUI-subsystem program: " + (re.findall(r"^Subsystem.*$", dump, re.M) or ["?"])[0])

    with open(args.exe, "rb") as f:
        found = resources(f.read())
    for kind, name in ((RT_ICON, "icon pictures"), (RT_GROUP_ICON, "icon"),
                       (RT_VERSION, "version information"), (RT_MANIFEST, "manifest")):
        if kind not in found:
            return fail("no %s among the resources (types %s)" % (name, sorted(found)))
    sizes = sorted({b[0] or 256 for _, b in found[RT_ICON] if b[:8] != b"\x89PNG\r\n\x1a\n"} |
                   {struct.unpack(">I", b[16:20])[0] for _, b in found[RT_ICON] if b[:8] == b"\x89PNG\r\n\x1a\n"})
    print("icon sizes: %s" % sizes)
    if not {16, 32, 48, 256} <= set(sizes):
        return fail("the icon lacks one of the sizes 16, 32, 48, 256")

    version = found[RT_VERSION][0][1].decode("utf-16-le", errors="replace")
    for key, value in (("ProductName", "Quorbel"), ("OriginalFilename", "quorbel.exe")):
        if not re.search(key + "\0+" + re.escape(value), version):
            return fail("version information lacks %s %s" % (key, value))
    if "FileVersion" not in version:
        return fail("version information lacks the FileVersion")

    manifests = found[RT_MANIFEST]
    if [name for name, _ in manifests] != [1]:
        return fail("the manifest must be the one resource 1, found %s" % [n for n, _ in manifests])
    problems = manifest_problems(manifests[0][1].decode("utf-8"))
    if problems:
        return fail("; ".join(problems))
    print("quorbel.exe: GUI subsystem, system DLLs only, icon, version information, manifest")
    return 0


if __name__ == "__main__":
    sys.exit(main())
