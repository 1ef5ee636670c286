#pragma once

// CZNClosedSurface: the one test of whether a set of polygons bounds a solid, used by a brush's
// IsClosed and by the tests. A surface is closed when every position is finite, at least four
// faces keep three distinct corners, every edge is run as often one way as the other (corners
// are the same only when their positions are equal), and no two faces overlap (two faces on one
// plane whose insides share some area wider than the rounding of stored float corners). Parts
// that meet only along an edge or at a corner are closed. With cut edges, an edge that has
// corners of other faces inside it (within the rounding of stored float corners) counts as the
// chain of its pieces. Faces are on one plane only when their stored corners are.
// The surface copies the corners it is given and owns nothing else; it never fails but by
// answering "open", with the first fault described.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/export.h"
#include "platform/math/d3dx_math.h"

class ZN_API CZNClosedSurface
{
public:
    // Adds one face as the ring of its corners, wound so that the right-hand normal points out.
    void AddFace(const D3DXVECTOR3 *corners, int count);
    // True when the faces added so far bound a solid; otherwise why (may be null) gets the fault.
    bool Closed(bool cutEdges, std::string *why = nullptr) const;
    // The edge half of that test alone: every edge run as often one way as the other (with cut
    // edges, an edge with corners inside it as the chain of its pieces).
    bool Balanced(bool cutEdges, std::string *why = nullptr) const;

private:
    struct Ring {
        std::vector<int> Ids; // corner numbers, no two in a row the same
        bool Finite = true;
    };
    // Positions numbered by their exact value; -0 and 0 are one position.
    int Id(const D3DXVECTOR3 &p);
    bool Overlapping(std::string *why) const;
    // How far a corner may lie off an edge and still be inside it: the rounding of stored float
    // corners at the magnitude of this surface's coordinates.
    double EdgeSlack() const;
    // How far a corner may lie off a face's plane and still be on it: double rounding only.
    double PlaneSlack() const;

    struct Key {
        uint32_t X = 0, Y = 0, Z = 0;
        bool operator==(const Key &o) const { return X == o.X && Y == o.Y && Z == o.Z; }
    };
    struct KeyHash {
        size_t operator()(const Key &k) const;
    };

    std::vector<D3DXVECTOR3> m_Points; // by number
    std::unordered_map<Key, int, KeyHash> m_Ids;
    std::vector<Ring> m_Rings;
    float m_Magnitude = 0.0f; // the largest coordinate, in magnitude
};
