# Stage sbom: each package's bill of materials is checked with the release (test_made_bills.py, in
# the packages stage); here, a bill made on a machine that is not exactly Debian, and the releases
# page's commands that read the fields and the bills.
make_packages
version=$(version)

# A build machine that is not exactly Debian: a compiler that no package holds, and another
# distribution. Only what das embeds must belong to a package: the compiler is named by its path and
# by what its --version says, and the package URLs by that distribution.
cp "$(readlink -f "$(command -v g++)")" "$scratch/g++"
printf 'ID=ubuntu\nVERSION_ID="24.04"\n' >"$scratch/os-release"
release/das-release built-from --map build/package/musl/das-Release.map --out "$scratch/built-from.json" \
  --compiler "$scratch/g++" --linker /usr/bin/ld --cmake "$(command -v cmake)" --platform linux/amd64 \
  --os-release "$scratch/os-release"
bill=$scratch/das_${version}_amd64.deb.cdx.json
release/das-release bill --package "$packages/das_${version}_amd64.deb" --built-from "$scratch/built-from.json" --out "$bill"
/usr/bin/python3 release/tests/made.py "$bill"
compiler=$(jq -r '.metadata.tools.components[] | select(.description == "compiler: g++") |
                  [.version, (.properties[] | select(.name == "das:path").value), .purl // "no purl"] | join(" ")' "$bill")
said "the bill made with a compiler of no package: its compiler" "$compiler" "$(g++ -dumpfullversion) $scratch/g++ no purl"
has_line "$bill: its components' purls" "$(jq -r '.components[].purl' "$bill")" -e '^pkg:deb/ubuntu/musl@.*&distro=ubuntu-24\.04$'
echo "built elsewhere: the compiler by its path ($compiler), the package URLs for ubuntu-24.04"

# The releases page's commands, as printed: the fields and the bill of one package, and the bill
# checked against its package.
cd "$packages"
fields=$(shown "dpkg-deb -f ")
echo "$fields"
has_line "dpkg-deb -f: the .deb's Built-Using" "$fields" -x 'musl (= .*)'
fields=$(shown "rpm -qp --provides ")
echo "$fields"
has_line "rpm -qp --provides: the RPM's" "$fields" -e '^bundled(musl) = '
fields=$(shown "jq -r '.components[] ")
echo "$fields"
has_line "jq: the bill's components" "$fields" -e '^musl .* pkg:deb/debian/musl@'
fields=$(shown "jq -r '.metadata.component ")
echo "$fields"
said "the bill of the amd64 .deb: its checksum, as sha256sum checks it" "${fields##*$'\n'}" "das_${version}_amd64.deb: OK"
cd "$top"
