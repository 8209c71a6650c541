"""Prints the folder in which the package tkv is installed for an install
prefix: where Debian's python3 looks for packages under that prefix.

    python3 install_place.py PREFIX

- Python's user base (~/.local, or PYTHONUSERBASE): the user site, as
  `python3 -m site --user-site` prints it;
- /usr: lib/python3/dist-packages, the place of Debian's own packages;
- /usr/local: lib/python3.X/dist-packages;
- any other prefix: lib/python3.X/site-packages under it, which Python reads
  only through PYTHONPATH (said on standard error).
"""

import os
import site
import sys
import sysconfig


def place_for(prefix):
    prefix = os.path.abspath(prefix)
    if prefix == os.path.abspath(site.getuserbase()):
        return site.getusersitepackages()
    for scheme in ("deb_system", "posix_local"):
        if scheme in sysconfig.get_scheme_names():
            place = sysconfig.get_path("platlib", scheme)
            if place.startswith(os.path.join(prefix, "lib", "")):
                return place
    return sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix})


if __name__ == "__main__":
    place = place_for(sys.argv[1])
    if place not in site.getsitepackages() + [site.getusersitepackages()]:
        print(f"tkv: {sys.executable} reads {place} only with PYTHONPATH={place}", file=sys.stderr)
    print(place, end="")
