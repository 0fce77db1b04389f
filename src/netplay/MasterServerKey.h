#pragma once
// The master server's public key (written by mastersrv --write-key-header).
inline constexpr const char* kMasterServerPublicKey =
    "GBNVAE2GA6XINUGQHWBACBSIFKDETVT7ANASQA4CAACAH3F68CC5UIR38K6DN4PHSNRXUHZGP89E27CJCT5PHDVVGIFG4Z4JMP4S5Z3H9C5PV7H2YG"
    "3M6WU6DM4B9RX73KC2VENT5S255D95WI";
