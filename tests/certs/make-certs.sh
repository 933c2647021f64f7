#!/usr/bin/env bash
# Makes the test-only certificates of this folder: a CA, a server certificate
# for localhost and 127.0.0.1, a client certificate, and a second, unrelated
# CA with its own server certificate, and a server certificate of the first
# CA for the name router1.lab only (reached at 127.0.0.1). Valid for 100 years, so the committed
# files never expire under the tests.
set -euo pipefail
cd "$(dirname "$0")"
days=36500
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ca() {  # ca NAME SUBJECT
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days "$days" -subj "$2" \
    -keyout "$1-key.pem" -out "$1.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

leaf() {  # leaf NAME CA SUBJECT EXTENSIONS
  openssl req -newkey rsa:2048 -nodes -sha256 -subj "$3" -keyout "$1-key.pem" -out "$work/$1.csr" 2>/dev/null
  printf '%s\n' "$4" > "$work/$1.ext"
  openssl x509 -req -sha256 -days "$days" -in "$work/$1.csr" -CA "$2.pem" -CAkey "$2-key.pem" \
    -set_serial "0x$(openssl rand -hex 16)" -extfile "$work/$1.ext" -out "$1.pem" 2>/dev/null
}

server_ext="basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1"
named_ext="basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:router1.lab"
client_ext="basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=clientAuth"

ca ca "/CN=gnmi test CA"
leaf server ca "/CN=localhost" "$server_ext"
leaf client ca "/CN=gnmi test client" "$client_ext"
ca other-ca "/CN=unrelated test CA"
leaf other-server other-ca "/CN=localhost" "$server_ext"
leaf named-server ca "/CN=router1.lab" "$named_ext"
rm -f ./*.srl
