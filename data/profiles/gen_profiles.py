#!/usr/bin/env python3
"""Writes the colour profiles shipped for the sample printer (data/*.vcm) with LittleCMS.

Each is an RGB printer profile built from LittleCMS's sRGB profile, with the header
signatures the driver's profile check requires: preferred CMM "VCMS", device class "prtr",
connection-space field "RGB ", manufacturer "KELD". LittleCMS has no call for the preferred
CMM field, so those four bytes are set after saving (the profile id stays zero, so nothing
else depends on them). Run from the repository root: python3 data/profiles/gen_profiles.py
"""
import ctypes
import ctypes.util
import pathlib
import sys

PROFILES = [
    ("QX19CP01.vcm", "Office colour"),
    ("QX19CP02.vcm", "Office photo"),
]


def sig(text):
    return int.from_bytes(text.encode("ascii"), "big")


def main():
    name = ctypes.util.find_library("lcms2")
    if not name:
        sys.exit("liblcms2 not found (install liblcms2-2)")
    lcms = ctypes.CDLL(name)
    lcms.cmsCreate_sRGBProfile.restype = ctypes.c_void_p
    lcms.cmsOpenProfileFromFile.restype = ctypes.c_void_p
    lcms.cmsOpenProfileFromFile.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    for fn in ("cmsSetDeviceClass", "cmsSetPCS", "cmsSetColorSpace", "cmsSetHeaderManufacturer"):
        getattr(lcms, fn).argtypes = [ctypes.c_void_p, ctypes.c_uint32]
    lcms.cmsSaveProfileToFile.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lcms.cmsCloseProfile.argtypes = [ctypes.c_void_p]
    lcms.cmsMLUalloc.restype = ctypes.c_void_p
    lcms.cmsMLUalloc.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
    lcms.cmsMLUsetASCII.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p,
                                    ctypes.c_char_p]
    lcms.cmsWriteTag.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_void_p]
    lcms.cmsMLUfree.argtypes = [ctypes.c_void_p]

    out_dir = pathlib.Path(__file__).resolve().parent.parent
    for file_name, description in PROFILES:
        path = out_dir / file_name
        profile = lcms.cmsCreate_sRGBProfile()
        lcms.cmsSetDeviceClass(profile, sig("prtr"))
        lcms.cmsSetColorSpace(profile, sig("RGB "))
        lcms.cmsSetPCS(profile, sig("RGB "))
        lcms.cmsSetHeaderManufacturer(profile, sig("KELD"))
        mlu = lcms.cmsMLUalloc(None, 1)
        lcms.cmsMLUsetASCII(mlu, b"en", b"US", description.encode("ascii"))
        lcms.cmsWriteTag(profile, sig("desc"), mlu)
        lcms.cmsMLUfree(mlu)
        if not lcms.cmsSaveProfileToFile(profile, str(path).encode()):
            sys.exit(f"{path}: not written")
        lcms.cmsCloseProfile(profile)
        data = bytearray(path.read_bytes())
        data[4:8] = b"VCMS"
        path.write_bytes(bytes(data))
        check = lcms.cmsOpenProfileFromFile(str(path).encode(), b"r")
        if not check:
            sys.exit(f"{path}: LittleCMS does not open it")
        lcms.cmsCloseProfile(check)
        print(f"{path.name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
