# A small internet inside network namespaces, for tests of network play through home routers.
# Sourced by a test script run as root; nothing in it is linked to the machine's own network.
#
#   the internet   a router, with the meeting point at 11.0.0.100 on it
#   home N         a machine at 192.168.N.2 behind its router, whose outside address is 11.0.N.2,
#                  on a link of its own to the internet's router (11.0.N.1)
#   carrier homes  a machine at 192.168.N.2 behind its router at 100.64.N.2, behind the carrier's
#                  router at 11.0.N.2 (a carrier-grade NAT: both levels translate)
#
# The internet's addresses look public on purpose (a router daemon refuses private ones on its
# outside); they exist only inside these namespaces, which have no link out.
#
# Routers translate with nftables. One that keeps ports maps a machine's port to the same port
# outside where it is free, the same for every destination; one that draws a port draws a new one
# for every destination (fully random), so the port the meeting point sees is not the one the
# other machine would have to send to. Both let in only answers to what went out.

kx_prefix=kx$$
kx_namespaces=()

# Needs root, ip netns and nftables; says why not and returns 1 otherwise.
kx_can() {
  [ "$(id -u)" -eq 0 ] || { echo "needs root to make network namespaces"; return 1; }
  command -v nft >/dev/null || { echo "needs nftables (package nftables)"; return 1; }
  ip netns add "${kx_prefix}probe" 2>/dev/null || { echo "cannot make a network namespace here"; return 1; }
  ip netns del "${kx_prefix}probe"
}

kx_ns() {  # kx_ns NAME: makes a namespace with loopback up
  ip netns add "$kx_prefix$1"
  kx_namespaces+=("$kx_prefix$1")
  ip -n "$kx_prefix$1" link set lo up
}

kx_in() {  # kx_in NAME command...: runs a command in a namespace
  local ns=$kx_prefix$1
  shift
  ip netns exec "$ns" "$@"
}

kx_cleanup() {
  local ns
  for ns in "${kx_namespaces[@]}"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
  kx_namespaces=()
}

kx_internet() {  # the internet's router, and the meeting point's address on it
  kx_ns inet
  kx_in inet sysctl -qw net.ipv4.ip_forward=1
  kx_in inet ip addr add 11.0.0.100/32 dev lo
}

# A router translating for the network behind it: keep (ports kept) or random (a port drawn for
# every destination).
kx_nat() {  # kx_nat NAMESPACE OUTSIDE_DEVICE keep|random
  local how=masquerade
  [ "$3" = random ] && how="masquerade fully-random"
  kx_in "$1" sysctl -qw net.ipv4.ip_forward=1
  kx_in "$1" nft -f - <<NFT
table ip nat {
  chain postrouting { type nat hook postrouting priority srcnat; oifname "$2" $how; }
}
table inet filter {
  chain forward {
    type filter hook forward priority filter; policy drop;
    ct state established,related accept
    iifname != "$2" accept
  }
}
NFT
}

# A link between two namespaces: kx_link A DEVICE_A ADDRESS_A/LEN B DEVICE_B ADDRESS_B/LEN
kx_link() {
  kx_in "$1" ip link add name "$2" type veth peer name "$5" netns "$kx_prefix$4"
  ip -n "$kx_prefix$1" addr add "$3" dev "$2"
  ip -n "$kx_prefix$4" addr add "$6" dev "$5"
  ip -n "$kx_prefix$1" link set "$2" up
  ip -n "$kx_prefix$4" link set "$5" up
}

# A router's outside on a link of its own to the internet's router: 11.0.N.2, the internet's
# side 11.0.N.1, which is the router's way out.
kx_on_internet() {  # kx_on_internet NAMESPACE N
  kx_link "$1" wan "11.0.$2.2/24" inet "p$2" "11.0.$2.1/24"
  kx_in "$1" ip route add default via "11.0.$2.1"
}

# Home N: a machine (namespace hN) behind a router (rN) of the kind given: keep, random, or
# carrier (keeps ports, behind a carrier's router cN that keeps ports too).
kx_home() {  # kx_home N keep|random|carrier
  local n=$1 kind=$2
  kx_ns "h$n"
  kx_ns "r$n"
  kx_link "r$n" lan "192.168.$n.1/24" "h$n" eth "192.168.$n.2/24"
  kx_in "h$n" ip route add default via "192.168.$n.1"
  if [ "$kind" = carrier ]; then
    kx_ns "c$n"
    kx_link "c$n" cpe "100.64.$n.1/24" "r$n" wan "100.64.$n.2/24"
    kx_in "r$n" ip route add default via "100.64.$n.1"
    kx_on_internet "c$n" "$n"
    kx_nat "r$n" wan keep
    kx_nat "c$n" wan keep
  else
    kx_on_internet "r$n" "$n"
    kx_nat "r$n" wan "$kind"
  fi
}
