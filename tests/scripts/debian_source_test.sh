#!/usr/bin/env bash
# Cases for scripts/debian-source: each builds a small /etc under a temporary root and
# checks the fields printed (or the failure) against what apt would use.
#   debian_source_test.sh PATH/TO/debian-source
set -uo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# check NAME EXPECTED_STATUS EXPECTED_OUTPUT: runs the tool on $work/NAME.
check() {
    local name=$1 want_status=$2 want=$3 got status
    got=$("$tool" "$work/$name" 2>"$work/$name.err")
    status=$?
    if [ "$status" != "$want_status" ] || [ "$got" != "$want" ]; then
        echo "FAIL $name: status $status (want $want_status)"
        echo "--- got:"; echo "$got"; cat "$work/$name.err"
        echo "--- want:"; echo "$want"
        failures=$((failures + 1))
    elif [ "$want_status" != 0 ] && ! grep -q "no Debian source" "$work/$name.err"; then
        echo "FAIL $name: no message on failure"; failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# root NAME: an /etc for a bookworm system.
root() {
    mkdir -p "$work/$1/etc/apt/sources.list.d"
    echo 'VERSION_CODENAME=bookworm' >"$work/$1/etc/os-release"
    echo "$work/$1/etc/apt"
}

# security_stanza: the deb822 stanza of the security archive.
security_stanza() {
    printf 'Types: deb\nURIs: http://security.example/debian-security\nSuites: bookworm-security\n'
    printf 'Components: main\nSigned-By: %s\n' "$keyring"
}

# deb822: the security stanza comes first and a disabled and a third-party stanza for the
# same codename (with CRLF endings) are skipped; the main stanza has two URIs and comments.
apt=$(root deb822)
{ security_stanza; echo; } >"$apt/sources.list.d/debian.sources"
cat >>"$apt/sources.list.d/debian.sources" <<SRC
Types: deb
URIs: http://old.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb deb-src
# the local cache first, the public mirror behind it
URIs: http://cache.example:3142/debian
 https://mirror.example/debian
suites: bookworm bookworm-updates
Components: main contrib
Signed-By: $keyring  
SRC
printf 'Types: deb\r\nURIs: https://download.example/linux/debian\r\nSuites: bookworm\r\nComponents: main\r\nSigned-By: /etc/apt/keyrings/vendor.gpg\r\n' \
    >"$apt/sources.list.d/0vendor.sources"
check deb822 0 "URIs: http://cache.example:3142/debian https://mirror.example/debian
Signed-By: $keyring"

# deb822 with an inline key and snapshot options: the key block is kept line for line.
apt=$(root inline-key)
cat >"$apt/sources.list.d/snapshot.sources" <<'SRC'
Types: deb
URIs: http://snapshot.example/archive/debian/20250520T000000Z
Suites: bookworm
Components: main
Check-Valid-Until: no
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w
 -----END PGP PUBLIC KEY BLOCK-----
SRC
check inline-key 0 "URIs: http://snapshot.example/archive/debian/20250520T000000Z
Signed-By: 
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w
 -----END PGP PUBLIC KEY BLOCK-----
Check-Valid-Until: no"

# One-line form in sources.list: comments, a disabled line, the security suite of both
# layouts and a source-only line come before the mirror; options sit in brackets.
apt=$(root one-line)
cat >"$apt/sources.list" <<SRC
# deb http://commented.example/debian bookworm main
deb http://security.example/debian-security bookworm-security main
deb http://security.example/ bookworm/updates main
deb-src http://src.example/debian bookworm main
deb [ arch=amd64 signed-by=$keyring trusted=yes ] http://mirror.example/debian bookworm main non-free-firmware # local
deb http://later.example/debian bookworm main
SRC
check one-line 0 "URIs: http://mirror.example/debian
Signed-By: $keyring
Trusted: yes"

# sources.list is read before sources.list.d, and a .list file there is one-line form too;
# an entry without options prints the URI alone.
apt=$(root order)
echo "deb http://first.example/debian stable main" >"$apt/sources.list"
echo "deb [signed-by=$keyring] http://second.example/debian bookworm main" >"$apt/sources.list.d/a.list"
check order 0 "URIs: http://first.example/debian"
rm "$apt/sources.list"
echo "deb http://ignored.example/debian bookworm main" >"$apt/sources.list.d/b.list.disabled"
check order 0 "URIs: http://second.example/debian
Signed-By: $keyring"

# Only a security suite, another release, or a component other than main: no Debian source.
apt=$(root security-only)
security_stanza >"$apt/sources.list.d/debian.sources"
echo "deb http://mirror.example/debian bullseye main" >"$apt/sources.list"
echo "deb http://mirror.example/debian bookworm contrib" >"$apt/sources.list.d/contrib.list"
check security-only 1 ""

# Nothing configured at all.
root none >/dev/null
check none 1 ""
mkdir -p "$work/no-etc"
check no-etc 1 ""

[ "$failures" -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
