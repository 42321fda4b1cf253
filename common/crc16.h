/* crc16.h - CRC-16 over the printable ASCII characters of a text, fed one at a time.
 *
 * Polynomial 0x1021, most significant bit first, no reflection and no final complement: a
 * register that starts at 0 ends as the CRC-16/XMODEM of the printable characters fed in.
 */
#ifndef QX_COMMON_CRC16_H
#define QX_COMMON_CRC16_H

#ifdef __cplusplus
extern "C" {
#endif

/* Feeds c into the caller's register *crc when c is printable ASCII (32..126); any other
 * value (tabs, line ends, bytes of 0x80 and above) leaves it unchanged, as does a NULL crc.
 * Always returns 0. */
int crc16_update_printable(int c, unsigned short *crc);

#ifdef __cplusplus
}
#endif

#endif
