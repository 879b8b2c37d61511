# Stage sbom: each package's bill of materials is checked with the release (test_made_bills.py, in
# the packages stage, with a bill made on a machine that is not exactly Debian); here, the releases
# page's commands that read the fields and the bills.
make_packages
version=$(version)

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
