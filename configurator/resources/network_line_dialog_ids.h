#pragma once
// Ids of the dialog that names a network line for the port selector.

namespace orna::resources {

inline constexpr int kNetworkLineDialog = 160;
inline constexpr int kNetworkHostEdit = 1601;
inline constexpr int kNetworkPortEdit = 1602;
inline constexpr int kNetworkKindList = 1603;
inline constexpr int kNetworkReplyWaitEdit = 1604;

// The entries of kNetworkKindList, in this order.
inline constexpr const char* kRawTcpKind = "Raw TCP (tcp://)";
inline constexpr const char* kRfc2217Kind = "RFC 2217 (rfc2217://)";

}  // namespace orna::resources
