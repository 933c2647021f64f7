// The full catalogue's enumeration registry and enum-type map, against the
// published catalogue.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "generated/openconfig/yang.h"
#include "tests/generated/schemaText.h"

namespace {

using generated_test::DataPath;
using generated_test::ForEachNode;

// Checks the generated enumeration tables from three sides: the registry that maps a type name to
// its numbered rows, the text that typed values render to, and the map from schema paths to the
// enum types of a leaf. The fixture loads the schema once, and the tests only read the shared
// registry, tree and map. Fixed totals catch additions and losses, while selected rows pin exact
// numbers, names and modules. The parts are also checked against each other: each type listed for
// a path must be a key of the registry, and each path must lead to a leaf of the tree.
class CatalogueTest : public ::testing::Test {
 protected:
  // Has to run before the tests because they read the schema tree, and a path in the enum-type map
  // is only useful here if it can be looked up in that tree.
  static void SetUpTestSuite() { openconfig::Init(); }
};

// One expected registry entry: the type name is the key and the number is the size of its table.
// The number says nothing about which values are used, since tables may have gaps.
// SrteProtocolType has 3 rows, numbered 11, 21 and 31.
struct TypeRow {
  std::string_view name;
  // May be 0: E_OpenconfigMessages_DEBUG_SERVICE is registered with an empty table, which differs
  // from not being registered at all.
  size_t rows;
};

// Every type of the catalogue with its number of registry rows.
constexpr TypeRow kTypeRows[] = {
    {"E_IETFInterfaces_InterfaceType", 286},
    {"E_OpenconfigAaaTypes_AAA_ACCOUNTING_EVENT_TYPE", 2},
    {"E_OpenconfigAaaTypes_AAA_AUTHORIZATION_EVENT_TYPE", 2},
    {"E_OpenconfigAaaTypes_AAA_METHOD_TYPE", 3},
    {"E_OpenconfigAaaTypes_AAA_SERVER_TYPE", 2},
    {"E_OpenconfigAaaTypes_SYSTEM_DEFINED_ROLES", 1},
    {"E_OpenconfigAcl_ACL_COUNTER_CAPABILITY", 3},
    {"E_OpenconfigAcl_ACL_TYPE", 4},
    {"E_OpenconfigAcl_Acl_AclSets_AclSet_AclEntries_AclEntry_Transport_Config_DestinationPort", 1},
    {"E_OpenconfigAcl_Acl_AclSets_AclSet_AclEntries_AclEntry_Transport_Config_SourcePort", 1},
    {"E_OpenconfigAcl_FORWARDING_ACTION", 3},
    {"E_OpenconfigAcl_LOG_ACTION", 2},
    {"E_OpenconfigAft_EncapsulationHeaderType", 4},
    {"E_OpenconfigAlarmTypes_OPENCONFIG_ALARM_SEVERITY", 5},
    {"E_OpenconfigAlarmTypes_OPENCONFIG_ALARM_TYPE_ID", 4},
    {"E_OpenconfigBgpTypes_AFI_SAFI_TYPE", 17},
    {"E_OpenconfigBgpTypes_BGP_CAPABILITY", 6},
    {"E_OpenconfigBgpTypes_BGP_ERROR_CODE", 7},
    {"E_OpenconfigBgpTypes_BGP_ERROR_SUBCODE", 38},
    {"E_OpenconfigBgpTypes_BGP_WELL_KNOWN_STD_COMMUNITY", 4},
    {"E_OpenconfigBgp_Bgp_Neighbors_Neighbor_GracefulRestart_State_Mode", 3},
    {"E_OpenconfigBgp_Bgp_Neighbors_Neighbor_State_SessionState", 6},
    {"E_OpenconfigBgp_CommunityType", 4},
    {"E_OpenconfigBgp_PeerType", 2},
    {"E_OpenconfigBgp_RemovePrivateAsOption", 2},
    {"E_OpenconfigBgp_Bgp_Rib_AttrSets_AttrSet_TunnelEncapsulation_Tunnels_Tunnel_Subtlvs_Subtlv_SegmentLists_SegmentList_Segments_Segment_State_Sid", 6},
    {"E_OpenconfigBgp_Bgp_Rib_AttrSets_AttrSet_TunnelEncapsulation_Tunnels_Tunnel_Subtlvs_Subtlv_SegmentLists_SegmentList_Segments_Segment_State_Type", 8},
    {"E_OpenconfigBgp_Bgp_Rib_AttrSets_AttrSet_TunnelEncapsulation_Tunnels_Tunnel_Subtlvs_Subtlv_State_BindingSid", 6},
    {"E_OpenconfigIfAggregate_AggregationType", 2},
    {"E_OpenconfigIfEthernet_ETHERNET_SPEED", 15},
    {"E_OpenconfigInterfaces_Interfaces_Interface_Ethernet_Config_DuplexMode", 2},
    {"E_OpenconfigInterfaces_Interfaces_Interface_Ethernet_State_NegotiatedDuplexMode", 2},
    {"E_OpenconfigInterfaces_Interfaces_Interface_State_AdminStatus", 3},
    {"E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus", 7},
    {"E_OpenconfigIsisLsdbTypes_ISIS_SUBTLV_TYPE", 35},
    {"E_OpenconfigIsisLsdbTypes_ISIS_TLV_TYPE", 27},
    {"E_OpenconfigIsisTypes_AFI_SAFI_TYPE", 4},
    {"E_OpenconfigIsisTypes_AFI_TYPE", 2},
    {"E_OpenconfigIsisTypes_OVERLOAD_RESET_TRIGGER_TYPE", 2},
    {"E_OpenconfigIsisTypes_SAFI_TYPE", 2},
    {"E_OpenconfigIsis_AdaptiveTimerType", 2},
    {"E_OpenconfigIsis_CircuitType", 2},
    {"E_OpenconfigIsis_HelloPaddingType", 4},
    {"E_OpenconfigIsis_IsisInterfaceAdjState", 4},
    {"E_OpenconfigIsis_IsisMetricFlags", 2},
    {"E_OpenconfigIsis_LevelType", 3},
    {"E_OpenconfigIsis_MetricStyle", 2},
    {"E_OpenconfigLocalRouting_LOCAL_DEFINED_NEXT_HOP", 2},
    {"E_OpenconfigMessages_DEBUG_SERVICE", 0},
    {"E_OpenconfigMessages_SyslogSeverity", 8},
    {"E_OpenconfigMplsLdp_MplsLdpAdjacencyType", 2},
    {"E_OpenconfigMplsLdp_MplsLdpAfi", 2},
    {"E_OpenconfigMplsTypes_LSP_METRIC_TYPE", 3},
    {"E_OpenconfigMplsTypes_LSP_OPER_STATUS", 2},
    {"E_OpenconfigMplsTypes_LSP_ROLE", 3},
    {"E_OpenconfigMplsTypes_NULL_LABEL_TYPE", 2},
    {"E_OpenconfigMplsTypes_PATH_COMPUTATION_METHOD", 3},
    {"E_OpenconfigMplsTypes_PATH_SETUP_PROTOCOL", 3},
    {"E_OpenconfigMplsTypes_PROTECTION_TYPE", 3},
    {"E_OpenconfigMplsTypes_PSEUDOWIRE_ENCAPSULATION", 2},
    {"E_OpenconfigMplsTypes_TUNNEL_ADMIN_STATUS", 2},
    {"E_OpenconfigMplsTypes_TUNNEL_TYPE", 2},
    {"E_OpenconfigMpls_CspfTieBreaking", 3},
    {"E_OpenconfigMpls_MplsHopType", 2},
    {"E_OpenconfigMpls_MplsSrlgFloodingType", 2},
    {"E_OpenconfigMpls_TeBandwidthType", 2},
    {"E_OpenconfigNetworkInstanceTypes_ENCAPSULATION", 2},
    {"E_OpenconfigNetworkInstanceTypes_ENDPOINT_TYPE", 2},
    {"E_OpenconfigNetworkInstanceTypes_LABEL_ALLOCATION_MODE", 3},
    {"E_OpenconfigNetworkInstanceTypes_NETWORK_INSTANCE_TYPE", 5},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_State_Flags", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_State_PduType", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_Authentication_State_CryptoType", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_ExtendedIpv4Reachability_Prefixes_Prefix_Subtlvs_Subtlv_Flags_State_Flags", 3},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_ExtendedIpv4Reachability_Prefixes_Prefix_Subtlvs_Subtlv_PrefixSids_PrefixSid_State_Flags", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_ExtendedIsReachability_Neighbors_Neighbor_Instances_Instance_Subtlvs_Subtlv_AdjacencySids_AdjacencySid_State_Flags", 5},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_ExtendedIsReachability_Neighbors_Neighbor_Instances_Instance_Subtlvs_Subtlv_LanAdjacencySids_LanAdjacencySid_State_Flags", 5},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_ExtendedIsReachability_Neighbors_Neighbor_Instances_Instance_Subtlvs_Subtlv_LinkAttributes_State_LocalProtection", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_ExtendedIsReachability_Neighbors_Neighbor_Instances_Instance_Subtlvs_Subtlv_LinkProtectionType_State_Type", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_Ipv4ExternalReachability_Prefixes_Prefix_DefaultMetric_State_Flags", 1},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_Ipv4Srlgs_Ipv4Srlg_State_Flags", 1},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_Ipv6Srlgs_Ipv6Srlg_State_Flags", 1},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_MultiTopology_Topologies_Topology_State_Attributes", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_Nlpid_State_Nlpid", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_RouterCapabilities_Capability_State_Flags", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_RouterCapabilities_Capability_Subtlvs_Subtlv_SegmentRoutingAlgorithms_State_Algorithm", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_RouterCapabilities_Capability_Subtlvs_Subtlv_SegmentRoutingCapability_SrgbDescriptors_SrgbDescriptor_State_Label", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Levels_Level_LinkStateDatabase_Lsp_Tlvs_Tlv_RouterCapabilities_Capability_Subtlvs_Subtlv_SegmentRoutingCapability_State_Flags", 3},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Interfaces_Interface_Levels_Level_Adjacencies_Adjacency_State_Nlpid", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Interfaces_Interface_Levels_Level_AfiSafi_Af_SegmentRouting_AdjacencySids_AdjacencySid_Config_SidId", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Interfaces_Interface_Levels_Level_AfiSafi_Af_SegmentRouting_AdjacencySids_AdjacencySid_State_AllocatedDynamicLocal", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Interfaces_Interface_Levels_Level_AfiSafi_Af_SegmentRouting_PrefixSids_PrefixSid_Config_LabelOptions", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Isis_Interfaces_Interface_Levels_Level_AfiSafi_Af_SegmentRouting_PrefixSids_PrefixSid_Config_SidId", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_AsExternalLsa_State_MetricType", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_ExtendedPrefix_State_AddressFamily", 1},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_ExtendedPrefix_State_RouteType", 5},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_ExtendedPrefix_Tlvs_Tlv_PrefixSid_State_SidScope", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_ExtendedPrefix_Tlvs_Tlv_PrefixSid_State_SidValueType", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_GraceLsa_Tlvs_Tlv_State_Reason", 4},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_RouterInformation_Tlvs_Tlv_SegmentRoutingSidLabelRange_Tlvs_Tlv_State_Type", 1},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_RouterInformation_Tlvs_Tlv_State_Type", 1},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_State_Scope", 3},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_TrafficEngineering_Tlvs_Tlv_Link_SubTlvs_SubTlv_State_LinkType", 3},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_TrafficEngineering_Tlvs_Tlv_Link_SubTlvs_SubTlv_State_Type", 1},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_TrafficEngineering_Tlvs_Tlv_NodeAttribute_SubTlvs_SubTlv_State_Type", 1},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Global_Config_SummaryRouteCostMode", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Global_Timers_LsaGeneration_State_TimerType", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_SignalingProtocols_RsvpTe_InterfaceAttributes_Interface_BandwidthReservations_BandwidthReservation_State_Priority", 1},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_SignalingProtocols_RsvpTe_Neighbors_Neighbor_State_NeighborStatus", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_SignalingProtocols_RsvpTe_Sessions_Session_ExplicitRouteObjects_ExplicitRouteObject_State_Label", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_SignalingProtocols_RsvpTe_Sessions_Session_ExplicitRouteObjects_ExplicitRouteObject_State_Type", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_SignalingProtocols_RsvpTe_Sessions_Session_RecordRouteObjects_RecordRouteObject_State_ReportedLabel", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_SignalingProtocols_RsvpTe_Sessions_Session_State_LabelIn", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_SignalingProtocols_RsvpTe_Sessions_Session_State_LabelOut", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_SignalingProtocols_RsvpTe_Sessions_Session_State_Status", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_Global_ReservedLabelBlocks_ReservedLabelBlock_Config_LowerBound", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_Global_ReservedLabelBlocks_ReservedLabelBlock_Config_UpperBound", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_Lsps_ConstrainedPath_NamedExplicitPaths_NamedExplicitPath_Config_SidSelectionMode", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_Lsps_StaticLsps_StaticLsp_Egress_Config_IncomingLabel", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_Lsps_StaticLsps_StaticLsp_Egress_Config_PushLabel", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_SignalingProtocols_SegmentRouting_AggregateSidCounters_AggregateSidCounter_State_MplsLabel", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_TeInterfaceAttributes_Interface_IgpFloodingBandwidth_Config_ThresholdSpecification", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Mpls_TeInterfaceAttributes_Interface_IgpFloodingBandwidth_Config_ThresholdType", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Afts_Mpls_LabelEntry_State_Label", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Afts_Mpls_LabelEntry_State_PoppedMplsLabelStack", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Afts_NextHops_NextHop_State_PushedMplsLabelStack", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Afts_PolicyForwarding_PolicyForwardingEntry_State_MplsLabel", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Fdb_MacTable_Entries_Entry_State_EntryType", 2},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_SegmentRouting_TePolicies_TePolicy_CandidatePaths_CandidatePath_SegmentLists_SegmentList_Sids_Sid_State_Value", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_SegmentRouting_TePolicies_TePolicy_State_Bsid", 6},
    {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Vlans_Vlan_Config_Status", 2},
    {"E_OpenconfigOspfTypes_GRACE_LSA_TLV_TYPES", 3},
    {"E_OpenconfigOspfTypes_MAX_METRIC_INCLUDE", 2},
    {"E_OpenconfigOspfTypes_MAX_METRIC_TRIGGER", 1},
    {"E_OpenconfigOspfTypes_OSPFV2_EXTENDED_LINK_SUBTLV_TYPE", 1},
    {"E_OpenconfigOspfTypes_OSPFV2_EXTENDED_PREFIX_SID_LABEL_BINDING_SUBTLV_TYPE", 3},
    {"E_OpenconfigOspfTypes_OSPFV2_EXTENDED_PREFIX_SUBTLV_TYPE", 3},
    {"E_OpenconfigOspfTypes_OSPFV2_EXTPREFIX_BINDING_ERO_PATH_SEGMENT_TYPE", 2},
    {"E_OpenconfigOspfTypes_OSPFV2_ROUTER_LINK_TYPE", 4},
    {"E_OpenconfigOspfTypes_OSPF_LSA_TYPE", 9},
    {"E_OpenconfigOspfTypes_OSPF_NEIGHBOR_STATE", 8},
    {"E_OpenconfigOspfTypes_OSPF_NETWORK_TYPE", 3},
    {"E_OpenconfigOspfTypes_OSPF_OPAQUE_LSA_TYPE", 5},
    {"E_OpenconfigOspfTypes_OSPF_RI_SR_SID_LABEL_TLV_TYPES", 1},
    {"E_OpenconfigOspfTypes_OSPF_TE_LINK_TLV_TYPE", 9},
    {"E_OpenconfigOspfTypes_OSPF_TE_LSA_TLV_TYPE", 6},
    {"E_OpenconfigOspfTypes_RI_LSA_TLV_TYPES", 5},
    {"E_OpenconfigOspfTypes_ROUTER_LSA_TYPES", 4},
    {"E_OpenconfigOspfTypes_SR_ALGORITHM", 2},
    {"E_OpenconfigOspfTypes_TE_NODE_ATTRIBUTE_TLV_TYPE", 2},
    {"E_OpenconfigOspfv2_SrSidType", 2},
    {"E_OpenconfigPacketMatchTypes_ETHERTYPE", 7},
    {"E_OpenconfigPacketMatchTypes_IP_PROTOCOL", 9},
    {"E_OpenconfigPacketMatchTypes_TCP_FLAGS", 8},
    {"E_OpenconfigPimTypes_PIM_MODE", 2},
    {"E_OpenconfigPlatformTypes_COMPONENT_OPER_STATUS", 3},
    {"E_OpenconfigPlatformTypes_OPENCONFIG_HARDWARE_COMPONENT", 14},
    {"E_OpenconfigPlatformTypes_OPENCONFIG_SOFTWARE_COMPONENT", 2},
    {"E_OpenconfigPolicyTypes_INSTALL_PROTOCOL_TYPE", 9},
    {"E_OpenconfigRibBgpTypes_INVALID_ROUTE_REASON", 4},
    {"E_OpenconfigRibBgpTypes_TUNNEL_ENCAPSULATION_SUBTLV_TYPE", 5},
    {"E_OpenconfigRibBgpTypes_TUNNEL_ENCAPSULATION_TYPE", 1},
    {"E_OpenconfigRibBgp_AsPathSegmentType", 4},
    {"E_OpenconfigRibBgp_BgpOriginAttrType", 3},
    {"E_OpenconfigRoutingPolicy_DefaultPolicyType", 2},
    {"E_OpenconfigRoutingPolicy_MatchSetOptionsRestrictedType", 2},
    {"E_OpenconfigRoutingPolicy_PolicyResultType", 2},
    {"E_OpenconfigRoutingPolicy_RoutingPolicy_DefinedSets_PrefixSets_PrefixSet_Config_Mode", 3},
    {"E_OpenconfigRoutingPolicy_RoutingPolicy_PolicyDefinitions_PolicyDefinition_Statements_Statement_Actions_SetTag_Config_Mode", 2},
    {"E_OpenconfigSegmentRouting_SrDataplaneType", 2},
    {"E_OpenconfigSrtePolicy_EnlpType", 4},
    {"E_OpenconfigSrtePolicy_SrteInvalidSlReason", 5},
    {"E_OpenconfigSrtePolicy_SrteProtocolType", 3},
    {"E_OpenconfigSystemLogging_SYSLOG_FACILITY", 19},
    {"E_OpenconfigSystemLogging_SyslogSeverity", 8},
    {"E_OpenconfigSystem_NTP_AUTH_TYPE", 1},
    {"E_OpenconfigSystem_System_Aaa_Accounting_Events_Event_Config_Record", 2},
    {"E_OpenconfigSystem_System_Cpus_Cpu_State_Index", 1},
    {"E_OpenconfigSystem_System_GrpcServer_Config_ListenAddresses", 1},
    {"E_OpenconfigSystem_System_Ntp_Servers_Server_Config_AssociationType", 3},
    {"E_OpenconfigSystem_System_SshServer_Config_ProtocolVersion", 3},
    {"E_OpenconfigTypes_ADDRESS_FAMILY", 4},
    {"E_OpenconfigVlanTypes_TPID_TYPES", 5},
    {"E_OpenconfigVlan_VlanModeType", 2},
    {"E_OpenconfigVlan_VlanStackAction", 3},
};

// Compares the registry with kTypeRows in both directions. Equal sizes plus a successful lookup
// for each listed name leave no room for an extra registry entry, given that the listed names are
// distinct. A type added to the catalogue therefore needs a row in the table and new totals at the
// end of this test.
TEST_F(CatalogueTest, RegistryHoldsEveryTypeWithItsRows) {
  const yang::EnumRegistry& registry = openconfig::EnumRegistry();
  EXPECT_EQ(registry.size(), std::size(kTypeRows));
  // Both totals are taken from the registry's own tables and not from the numbers in kTypeRows, so
  // the sums at the end are a second check that does not depend on the list being right.
  size_t rows = 0, identityRows = 0;
  for (const TypeRow& type : kTypeRows) {
    auto it = registry.find(type.name);
    // Fatal because the iterator is dereferenced straight after. The totals below are then not
    // reached, which avoids a string of follow-on failures from sums that stopped halfway.
    ASSERT_NE(it, registry.end()) << type.name;
    EXPECT_EQ(it->second.size(), type.rows) << type.name;
    // Zero is kept free for the unset value, as OpenconfigMessages_DEBUG_SERVICE_UNSET == 0 shows
    // further down. A row with key 0 would give an unset value a real name, and the out-of-range
    // texts expected for 0 in later tests would no longer come out.
    EXPECT_FALSE(it->second.contains(0)) << type.name;
    rows += it->second.size();
    // Adds 1 for each row that names a defining module. Such rows come from identities, which can
    // be declared in any module, while the values of a plain enumeration leave the field empty.
    // The bool converts to 0 or 1 in the sum.
    for (const auto& [value, info] : it->second) identityRows += !info.DefiningModule.empty();
  }
  // States the number of types outright. The earlier comparison with std::size(kTypeRows) would
  // still pass if the same type were dropped from both the table and the registry.
  EXPECT_EQ(registry.size(), 185u);
  EXPECT_EQ(rows, 1057u);
  EXPECT_EQ(identityRows, 683u);
  // The remainder are plain enumeration rows: 1057 - 683 = 374. Adding one identity raises the
  // first two totals by 1 and leaves this one alone; adding one enumeration value raises the
  // overall total and this one.
  EXPECT_EQ(rows - identityRows, 374u);
}

// Spot-checks exact rows, chosen to show how numbers, names and modules behave. ETHERNET_SPEED and
// InterfaceType are only sampled, with 6 of 15 and 10 of 286 rows. The other types are listed in
// full, and their row counts in kTypeRows rule out extra rows. The test then compares whole tables
// with each other.
TEST_F(CatalogueTest, TellingRows) {
  // The value is the key in the type's table, and the name is the text stored there, which keeps
  // the model's spelling, such as if-gsn with its hyphen. An empty module marks a plain
  // enumeration value.
  struct Row {
    int64_t value;
    std::string_view name;
    std::string_view module;
  };
  // Named once because it serves twice: as one of the cases below, and as the reference table that
  // the rest of the registry is compared with afterwards.
  const std::string_view kLabel =
      "E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Afts_Mpls_LabelEntry_State_Label";
  // The numbers jump from 4 to 8, so a value cannot be worked out from a row's position. The same
  // goes for OperStatus, which starts at 2.
  const std::vector<Row> labelRows = {{1, "IPV4_EXPLICIT_NULL", ""}, {2, "ROUTER_ALERT", ""},
                                      {3, "IPV6_EXPLICIT_NULL", ""}, {4, "IMPLICIT_NULL", ""},
                                      {8, "ENTROPY_LABEL_INDICATOR", ""}, {9, "NO_LABEL", ""}};
  // In the identity types listed here the numbers rise with the names in byte order, where digits
  // come before capitals and capitals before small letters. That puts SPEED_100GB at 1 ahead of
  // SPEED_10GB at 3, and docsCableMCmtsDownstream at 55 ahead of docsCableMaclayer at 56.
  // Inserting an identity in such an order shifts the numbers after it. Enumerations do not follow
  // the alphabet: V2 is 1 and V1 is 2.
  const std::vector<std::pair<std::string_view, std::vector<Row>>> cases = {
      {"E_OpenconfigAcl_ACL_TYPE",
       {{1, "ACL_IPV4", "openconfig-acl"}, {2, "ACL_IPV6", "openconfig-acl"}, {3, "ACL_L2", "openconfig-acl"},
        {4, "ACL_MIXED", "openconfig-acl"}}},
      {"E_OpenconfigAaaTypes_AAA_SERVER_TYPE", {{1, "RADIUS", "openconfig-aaa"}, {2, "TACACS", "openconfig-aaa"}}},
      {"E_OpenconfigIfEthernet_ETHERNET_SPEED",
       {{1, "SPEED_100GB", "openconfig-if-ethernet"}, {2, "SPEED_100MB", "openconfig-if-ethernet"},
        {3, "SPEED_10GB", "openconfig-if-ethernet"}, {4, "SPEED_10MB", "openconfig-if-ethernet"},
        {5, "SPEED_1GB", "openconfig-if-ethernet"}, {15, "SPEED_UNKNOWN", "openconfig-if-ethernet"}}},
      {"E_IETFInterfaces_InterfaceType",
       {{1, "a12MppSwitch", "iana-if-type"}, {2, "aal2", "iana-if-type"},
        {55, "docsCableMCmtsDownstream", "iana-if-type"}, {56, "docsCableMaclayer", "iana-if-type"},
        {88, "ethernetCsmacd", "iana-if-type"}, {127, "iana-interface-type", "iana-if-type"},
        {136, "if-gsn", "iana-if-type"}, {161, "l2vlan", "iana-if-type"}, {239, "softwareLoopback", "iana-if-type"},
        {286, "xboxWireless", "iana-if-type"}}},
      {"E_OpenconfigSystem_System_SshServer_Config_ProtocolVersion", {{1, "V2", ""}, {2, "V1", ""}, {3, "V1_V2", ""}}},
      {"E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus",
       {{2, "UP", ""}, {3, "DOWN", ""}, {4, "TESTING", ""}, {5, "UNKNOWN", ""}, {6, "DORMANT", ""},
        {7, "NOT_PRESENT", ""}, {8, "LOWER_LAYER_DOWN", ""}}},
      {kLabel, labelRows},
      {"E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_"
       "LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_ExtendedPrefix_State_RouteType",
       {{1, "UNSPECIFIED", ""}, {2, "INTRA_AREA", ""}, {4, "INTER_AREA", ""}, {6, "AS_EXTERNAL", ""},
        {8, "NSSA_EXTERNAL", ""}}},
      {"E_OpenconfigSrtePolicy_SrteProtocolType", {{11, "PCEP", ""}, {21, "BGP", ""}, {31, "CONFIG", ""}}},
  };
  const yang::EnumRegistry& registry = openconfig::EnumRegistry();
  for (const auto& [type, rows] : cases) {
    SCOPED_TRACE(type);
    // The string_view is turned into a std::string because at() takes the map's own key type. An
    // unknown type name makes it throw, which fails the test at once instead of reading an absent
    // table.
    const auto& table = registry.at(std::string(type));
    for (const Row& row : rows) {
      // Fatal so that a missing value is reported with its number; the two at() calls that follow
      // would otherwise throw and hide which row was absent.
      ASSERT_TRUE(table.contains(row.value)) << row.value;
      EXPECT_EQ(table.at(row.value).Name, row.name);
      // The module is the one that declares the identity, which need not be the one in the type
      // name: rows of E_OpenconfigAaaTypes_AAA_SERVER_TYPE carry openconfig-aaa, and those of
      // E_IETFInterfaces_InterfaceType carry iana-if-type.
      EXPECT_EQ(table.at(row.value).DefiningModule, row.module);
    }
  }
  const auto& identityTable = registry.at("E_IETFInterfaces_InterfaceType");
  // Extends the module check from the ten sampled rows to the full table. all_of is also true for
  // an empty range, but the sampled rows above have already shown that the table has content.
  EXPECT_TRUE(std::all_of(identityTable.begin(), identityTable.end(),
                          [](const auto& row) { return row.second.DefiningModule == "iana-if-type"; }));

  const auto& label = registry.at(std::string(kLabel));
  // Tells whether a table has the same rows as the label table. The maps iterate in key order, so
  // comparing them pair by pair is enough, and the four-iterator form of std::equal returns false
  // when the lengths differ instead of running past the shorter one. The fields are compared one
  // at a time, covering number, name and module.
  auto sameAsLabel = [&](const std::map<int64_t, yang::EnumValueInfo>& table) {
    return std::equal(table.begin(), table.end(), label.begin(), label.end(), [](const auto& a, const auto& b) {
      return a.first == b.first && a.second.Name == b.second.Name && a.second.DefiningModule == b.second.DefiningModule;
    });
  };
  int sameRows = 0;
  for (const auto& [name, table] : registry) sameRows += sameAsLabel(table);
  // The count includes the label table itself, so 20 other types repeat its rows under their own
  // names. Size alone would not pick them out: kTypeRows has more than 21 types with 6 rows, among
  // them the BGP SessionState type. A further leaf with the same set of label values would raise
  // this number.
  EXPECT_EQ(sameRows, 21);
  // at() throws for an absent key, so this line checks two things: the type is registered, and it
  // has no rows.
  EXPECT_TRUE(registry.at("E_OpenconfigMessages_DEBUG_SERVICE").empty());
}

// Covers the step from a typed value to text. String and EnumMap are called without a namespace
// and are found through the namespace of their argument, so each generated type has to work with
// that unqualified form. Declared numbers give the stored name, and other numbers give a message
// with the full type name and the number.
TEST_F(CatalogueTest, ValuesRenderByTheirTypesOwnName) {
  // The text is owned because it keeps the result of a String call; the expected side can be a
  // view since it refers to a literal.
  struct Case {
    std::string text;
    std::string_view expected;
  };
  // The values 10, 20 and 30 lie one below the declared 11, 21 and 31 and must come out as out of
  // range, so a lookup that picked a neighbouring row would fail. The unset value 0 and any value
  // of the empty DEBUG_SERVICE type take the same path, because neither has a row to find.
  const Case cases[] = {
      {String(openconfig::OpenconfigSrtePolicy_SrteProtocolType_PCEP), "PCEP"},
      {String(openconfig::E_OpenconfigSrtePolicy_SrteProtocolType(21)), "BGP"},
      {String(openconfig::E_OpenconfigSrtePolicy_SrteProtocolType(31)), "CONFIG"},
      {String(openconfig::E_OpenconfigSrtePolicy_SrteProtocolType(10)),
       "out-of-range E_OpenconfigSrtePolicy_SrteProtocolType enum value: 10"},
      {String(openconfig::E_OpenconfigSrtePolicy_SrteProtocolType(20)),
       "out-of-range E_OpenconfigSrtePolicy_SrteProtocolType enum value: 20"},
      {String(openconfig::E_OpenconfigSrtePolicy_SrteProtocolType(30)),
       "out-of-range E_OpenconfigSrtePolicy_SrteProtocolType enum value: 30"},
      {String(openconfig::IETFInterfaces_InterfaceType_if_gsn), "if-gsn"},
      {String(openconfig::E_IETFInterfaces_InterfaceType(1)), "a12MppSwitch"},
      {String(openconfig::E_IETFInterfaces_InterfaceType(286)), "xboxWireless"},
      {String(openconfig::E_OpenconfigIfEthernet_ETHERNET_SPEED(5)), "SPEED_1GB"},
      {String(openconfig::E_OpenconfigIfEthernet_ETHERNET_SPEED(3)), "SPEED_10GB"},
      {String(openconfig::OpenconfigAcl_ACL_TYPE_UNSET), "out-of-range E_OpenconfigAcl_ACL_TYPE enum value: 0"},
      {String(openconfig::E_OpenconfigMessages_DEBUG_SERVICE(1)),
       "out-of-range E_OpenconfigMessages_DEBUG_SERVICE enum value: 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
  // Checked when the test is compiled, so a renumbered constant breaks the build and not just a
  // run. The 136 is the same number that the registry gives if-gsn in TellingRows, which ties the
  // constants to the table.
  static_assert(openconfig::IETFInterfaces_InterfaceType_if_gsn == 136);
  static_assert(openconfig::OpenconfigAcl_ACL_TYPE_ACL_IPV4 == 1);
  static_assert(openconfig::OpenconfigMessages_DEBUG_SERVICE_UNSET == 0);
  // A type without a single declared value besides the unset one must still satisfy the concept,
  // or code that is generic over generated enums could not accept it.
  static_assert(yang::GeneratedEnum<openconfig::E_OpenconfigMessages_DEBUG_SERVICE>);
  // Compares addresses: the map reached from one ACL value is the full shared registry, not a
  // table for that type alone and not a copy.
  EXPECT_EQ(&EnumMap(openconfig::OpenconfigAcl_ACL_TYPE_ACL_L2), &openconfig::EnumRegistry());
}

// Copies the names out in list order, so that two lists can be compared as plain strings with a
// readable failure. The order is kept on purpose, as the caller's expected lists depend on it.
std::vector<std::string> typeNames(const std::vector<yang::EnumType>& types) {
  std::vector<std::string> names;
  for (const yang::EnumType& type : types) names.emplace_back(type.Name);
  return names;
}

// Walks the whole enum-type map and sorts its paths into leaves that have an enumerated type
// themselves and leaves that refer to one through a leafref. The totals tie together: 564 direct
// and 74 references make 638 paths.
TEST_F(CatalogueTest, EnumTypesCoverEveryEnumeratedLeafAndReference) {
  // Maps each data path to a node owned by the schema tree, so that the paths used as keys in the
  // enum-type map can be resolved to nodes.
  std::map<std::string, const yang::SchemaNode*> nodes;
  ForEachNode(openconfig::SchemaTree()->Root(), [&](const yang::SchemaNode& node) { nodes[DataPath(node)] = &node; });
  int direct = 0, directLeafLists = 0, references = 0, keyReferences = 0, single = 0;
  for (const auto& [path, types] : openconfig::EnumTypes()) {
    SCOPED_TRACE(path);
    auto it = nodes.find(path);
    ASSERT_NE(it, nodes.end());
    const yang::SchemaNode& node = *it->second;
    // Leaf-lists pass this check as well: they share the kLeaf kind and are told apart by
    // IsLeafList(), which is counted further down.
    ASSERT_EQ(node.Kind, yang::NodeKind::kLeaf);
    // Counts paths with exactly one type. The 5 paths with two types, counted in the next test,
    // bring 633 to 638, so no path has an empty list or three types.
    single += types.size() == 1;
    for (const yang::EnumType& type : types) {
      EXPECT_EQ(type.Registry, &openconfig::EnumRegistry());
      // The name has to be a registry key, or a type found by path would lead to no table of
      // values.
      EXPECT_TRUE(openconfig::EnumRegistry().contains(type.Name)) << type.Name;
      // No table has a row for 0, so rendering 0 gives the out-of-range message for every type.
      // This shows that each entry renders under its own name: for E_OpenconfigAcl_ACL_TYPE the
      // text is "out-of-range E_OpenconfigAcl_ACL_TYPE enum value: 0".
      EXPECT_EQ(type.Render(0), std::string("out-of-range ").append(type.Name).append(" enum value: 0"));
    }
    // A leafref has no values of its own, yet its path is in the map with the types of the leaf it
    // refers to, so a caller can look up the path without following the reference first.
    if (node.Type->Kind == yang::TypeKind::kLeafref) {
      ++references;
      const std::string_view key = node.Parent->Key;
      // Counts references whose name occurs in the key of the enclosing list. The search runs
      // within the string because a YANG list key may hold several names. The test for an empty
      // key comes first and drops leaves whose parent is not a keyed list; 12 of the 74 references
      // are not counted.
      keyReferences += !key.empty() && key.find(node.Name) != std::string_view::npos;
    } else {
      ++direct;
      // Only direct leaves are looked at here, so the 72 leaf-lists are part of the 564 and not an
      // extra group. A leaf-list that is a leafref would be counted with the references alone.
      directLeafLists += node.IsLeafList();
    }
  }
  EXPECT_EQ(openconfig::EnumTypes().size(), 638u);
  EXPECT_EQ(single, 633);
  EXPECT_EQ(direct, 564);
  EXPECT_EQ(directLeafLists, 72);
  EXPECT_EQ(references, 74);
  EXPECT_EQ(keyReferences, 62);
}

// Checks which types belong to a path and in what order. The cases are the leaves with two types,
// plus pairs of leaves that share one type.
TEST_F(CatalogueTest, EnumTypesRowsByPath) {
  // Ends in a slash, and the type prefix after it ends in an underscore, so the rows below can
  // append the rest of the path or name directly.
  const std::string lsa =
      "/network-instances/network-instance/protocols/protocol/ospfv2/areas/area/lsdb/lsa-types/lsa-type/lsas/lsa/"
      "opaque-lsa/";
  const std::string lsaType =
      "E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_Ospfv2_Areas_Area_Lsdb_"
      "LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_";
  // Expected for the config and the state leaf alike: a shared type is named after just one of its
  // places, here Config. For the CPU index the shared name comes from State, even for the index
  // leaf directly under cpu.
  const std::string ssh = "E_OpenconfigSystem_System_SshServer_Config_ProtocolVersion";
  const std::string cpu = "E_OpenconfigSystem_System_Cpus_Cpu_State_Index";
  // The order inside each list is part of the expectation and cannot be guessed from the kind of
  // type. The link sub-tlv path has the identity type first and the enumeration named after its
  // own path second, while the node-attribute path has them the other way round.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"/components/component/state/type",
       {"E_OpenconfigPlatformTypes_OPENCONFIG_SOFTWARE_COMPONENT",
        "E_OpenconfigPlatformTypes_OPENCONFIG_HARDWARE_COMPONENT"}},
      {lsa + "router-information/tlvs/tlv/segment-routing-sid-label-range/tlvs/tlv/state/type",
       {"E_OpenconfigOspfTypes_OSPF_RI_SR_SID_LABEL_TLV_TYPES",
        lsaType + "RouterInformation_Tlvs_Tlv_SegmentRoutingSidLabelRange_Tlvs_Tlv_State_Type"}},
      {lsa + "router-information/tlvs/tlv/state/type",
       {"E_OpenconfigOspfTypes_RI_LSA_TLV_TYPES", lsaType + "RouterInformation_Tlvs_Tlv_State_Type"}},
      {lsa + "traffic-engineering/tlvs/tlv/link/sub-tlvs/sub-tlv/state/type",
       {"E_OpenconfigOspfTypes_OSPF_TE_LINK_TLV_TYPE", lsaType + "TrafficEngineering_Tlvs_Tlv_Link_SubTlvs_SubTlv_State_Type"}},
      {lsa + "traffic-engineering/tlvs/tlv/node-attribute/sub-tlvs/sub-tlv/state/type",
       {lsaType + "TrafficEngineering_Tlvs_Tlv_NodeAttribute_SubTlvs_SubTlv_State_Type",
        "E_OpenconfigOspfTypes_TE_NODE_ATTRIBUTE_TLV_TYPE"}},
      {"/system/ssh-server/config/protocol-version", {ssh}},
      {"/system/ssh-server/state/protocol-version", {ssh}},
      {"/system/cpus/cpu/index", {cpu}},
      {"/system/cpus/cpu/state/index", {cpu}},
  };
  const yang::EnumTypes& types = openconfig::EnumTypes();
  for (const auto& [path, names] : expected) {
    auto it = types.find(path);
    // Fatal because the iterator is used on the next line; the path is added to the message since
    // this loop sets no trace.
    ASSERT_NE(it, types.end()) << path;
    // Compares complete lists, so an extra type, a missing one or a swapped pair fails.
    EXPECT_EQ(typeNames(it->second), names) << path;
  }
  int twoTypes = 0;
  for (const auto& [path, list] : types) twoTypes += list.size() == 2;
  // The expected table above has exactly five rows with two names, so this total shows that no
  // other path has two types. A new leaf of that sort needs a row there as well as a higher count
  // here.
  EXPECT_EQ(twoTypes, 5);
}

}  // namespace
