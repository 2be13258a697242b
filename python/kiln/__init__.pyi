"""Type stubs of the kiln package, written by python/make_stubs.py from the node kinds."""

from os import PathLike
from typing import Any, Dict, Iterator, List, Literal, MutableMapping, NamedTuple, Optional, Sequence, Tuple, Union, overload

import numpy

_Path = Union[str, PathLike[str]]
_Slot = Union[str, int]

class ThreadError(RuntimeError): ...
class LoadError(RuntimeError): ...
class ExecuteError(RuntimeError): ...

def kinds() -> List[Dict[str, Any]]: ...
def load(path: _Path, strict: bool = False) -> Graph: ...
def loads(text: str, strict: bool = False, name: str = "<string>") -> Graph: ...

class Edge(NamedTuple):
    guid: str
    from_node: Node
    output_slot: int
    to_node: Node
    input_slot: int

class Parameters(MutableMapping[str, Any]):
    def __getitem__(self, name: str) -> Any: ...
    def __setitem__(self, name: str, value: Any) -> None: ...
    def __delitem__(self, name: str) -> None: ...
    def __iter__(self) -> Iterator[str]: ...
    def __len__(self) -> int: ...

class Node:
    guid: str
    @property
    def type_name(self) -> str: ...
    @property
    def title(self) -> str: ...
    @property
    def position(self) -> Tuple[float, float]: ...
    @property
    def muted(self) -> bool: ...
    @muted.setter
    def muted(self, value: bool) -> None: ...
    @property
    def label(self) -> str: ...
    @label.setter
    def label(self, value: str) -> None: ...
    @property
    def output_id(self) -> Optional[str]: ...
    @property
    def params(self) -> Parameters: ...
    def describe(self) -> Dict[str, Any]: ...

class Graph:
    source: Optional[str]
    def __init__(self) -> None: ...
    @property
    def problems(self) -> List[str]: ...
    @property
    def warnings(self) -> List[str]: ...
    def dumps(self) -> str: ...
    def store(self, path: _Path) -> None: ...
    @property
    def resolution(self) -> Tuple[int, int]: ...
    @resolution.setter
    def resolution(self, value: Union[int, Sequence[int]]) -> None: ...
    @property
    def high_precision(self) -> bool: ...
    @high_precision.setter
    def high_precision(self, value: bool) -> None: ...
    @property
    def nodes(self) -> List[Node]: ...
    @property
    def edges(self) -> List[Edge]: ...
    @property
    def outputs(self) -> List[str]: ...
    def node(self, target: str) -> Node: ...
    def connect(self, a: Node, output: _Slot, b: Node, input: _Slot) -> Edge: ...
    def remove(self, item: Union[Node, Edge]) -> None: ...
    def set(self, name: str, value: Any) -> None: ...
    def render(
        self,
        outputs: Optional[Union[str, Sequence[str]]] = None,
        seed: int = 0,
        resolution: Optional[Union[int, Sequence[int]]] = None,
        high_precision: Optional[bool] = None,
        inputs: Optional[Dict[str, numpy.ndarray]] = None,
        dtype: Any = None,
    ) -> Dict[str, numpy.ndarray]: ...
    def save(
        self,
        dir: _Path,
        format: Literal["png", "jpg", "exr", "tga"] = "png",
        name: str = "{output}",
        bit_depth: Optional[Union[int, str]] = None,
        outputs: Optional[Union[str, Sequence[str]]] = None,
        seed: int = 0,
        resolution: Optional[Union[int, Sequence[int]]] = None,
        high_precision: Optional[bool] = None,
        inputs: Optional[Dict[str, numpy.ndarray]] = None,
        exr_compression: Literal["none", "zip", "piz", "dwaa"] = "piz",
        jpg_quality: int = 75,
        png_level: int = 1,
    ) -> List[str]: ...
    @overload
    def add(self, kind: Literal['SolidColor', 'Solid Color', 'KSolidColorNode'], *, position: Tuple[float, float] = ..., color: Union[Tuple[float, float, float], Tuple[float, float, float, float]] = ...) -> Node:
        """Solid Color (Basic/Solid Color). Slots: output 0 Output Color (RGBA).

        color: The colour, alpha included, of every pixel"""
    @overload
    def add(self, kind: Literal['LoadTexture', 'Load Texture', 'KLoadTextureNode'], *, position: Tuple[float, float] = ..., filePath: Optional[str] = ...) -> Node:
        """Load Texture (Basic/Load Texture). Slots: output 0 Texture (RGBA).

        filePath: Image to load, as "Resources/" and its resource path without extension; a texture the host supplies comes first"""
    @overload
    def add(self, kind: Literal['Output', 'KOutputNode'], *, position: Tuple[float, float] = ..., outputId: Optional[str] = ..., usage: Union[int, Literal['None', 'Albedo', 'Height', 'Normal', 'Roughness', 'Metallic', 'AmbientOcclusion', 'Emission', 'Opacity']] = ...) -> Node:
        """Output (Output/Output). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        outputId: Name the host knows this output by; the kiln command saves the output as a file of this name

        usage: Map of the material this output is, for the 3D preview and exports: Albedo or Emission colour, Height, Normal, Roughness, Metallic, Ambient Occlusion or Opacity; None is none"""
    @overload
    def add(self, kind: Literal['OutputToRT', 'Output To RT', 'KOutputToRTNode'], *, position: Tuple[float, float] = ..., filePath: Optional[str] = ...) -> Node:
        """Output To RT (Output/Output To RT). Slots: input 0 Texture (RGBA), output 1 Output (RGBA).

        filePath: Render-texture asset drawn into, as "Resources/" and its resource path"""
    @overload
    def add(self, kind: Literal['Invert', 'KInvertNode'], *, position: Tuple[float, float] = ...) -> Node:
        """Invert (Filter/Invert). Slots: input 0 Input (RGBA), output 1 Output (RGBA)."""
    @overload
    def add(self, kind: Literal['Grayscale', 'KGrayscaleNode'], *, position: Tuple[float, float] = ...) -> Node:
        """Grayscale (Filter/Grayscale). Slots: input 0 Color (RGBA), output 1 Gray (Gray)."""
    @overload
    def add(self, kind: Literal['Pow', 'KPowNode'], *, position: Tuple[float, float] = ..., power: float = ...) -> Node:
        """Pow (Filter/Pow). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        power: The exponent each channel is raised to: above 1 darkens the mid-tones, below 1 lightens them"""
    @overload
    def add(self, kind: Literal['Step', 'KStepNode'], *, position: Tuple[float, float] = ..., step: int = ...) -> Node:
        """Step (Filter/Step). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        step: Number of levels each channel is cut into, from 2 up"""
    @overload
    def add(self, kind: Literal['Clamp', 'KClampNode'], *, position: Tuple[float, float] = ..., min: float = ..., max: float = ..., applyToAlpha: bool = ...) -> Node:
        """Clamp (Filter/Clamp). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        min: Lowest value a channel keeps; darker values rise to it

        max: Highest value a channel keeps; brighter values fall to it

        applyToAlpha: Limits alpha to the same range too; off keeps alpha as it is"""
    @overload
    def add(self, kind: Literal['Threshold', 'KThresholdNode'], *, position: Tuple[float, float] = ..., thresholdLow: float = ..., thresholdHigh: float = ..., mode: Union[int, Literal['Exclusive', 'Inclusive']] = ...) -> Node:
        """Threshold (Filter/Threshold). Slots: input 0 Input (Gray), output 1 Output (Gray).

        thresholdLow: Lower end of the range that turns white; darker values turn black

        thresholdHigh: Upper end of the range that turns white; brighter values turn black

        mode: Whether a value equal to either end counts as inside (Inclusive) or outside (Exclusive)"""
    @overload
    def add(self, kind: Literal['ContrastBrightness', 'Contrast Brightness', 'KContrastBrightnessNode'], *, position: Tuple[float, float] = ..., contrast: float = ..., brightness: float = ...) -> Node:
        """Contrast Brightness (Filter/Contrast & Brightness). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        contrast: Spread of the values around mid-gray: -1 flattens them to gray, 1 cuts them hard at 0.5

        brightness: Moves the values toward black (-1, half way) or white (1, half way)"""
    @overload
    def add(self, kind: Literal['Hsl', 'HSL', 'KHslNode'], *, position: Tuple[float, float] = ..., hue: int = ..., saturation: int = ..., lightness: int = ...) -> Node:
        """HSL (Filter/HSL). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        hue: Turn of the hue round the colour wheel, in degrees

        saturation: Change of the saturation, in percent: -100 turns the colour gray, 100 doubles it

        lightness: Move of the lightness toward black (-100) or white (100), in percent"""
    @overload
    def add(self, kind: Literal['Curve', 'KCurveNode'], *, position: Tuple[float, float] = ..., curveRGB: Any = ..., curveR: Any = ..., curveG: Any = ..., curveB: Any = ..., curveA: Any = ...) -> Node:
        """Curve (Filter/Curve). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        curveRGB: Output value of red, green and blue for each input value from 0 to 1, before their own curves

        curveR: Output value of red for each input value from 0 to 1

        curveG: Output value of green for each input value from 0 to 1

        curveB: Output value of blue for each input value from 0 to 1

        curveA: Output value of alpha for each input value from 0 to 1"""
    @overload
    def add(self, kind: Literal['Levels', 'KLevelsNode'], *, position: Tuple[float, float] = ..., luminanceControl: Any = ..., redControl: Any = ..., greenControl: Any = ..., blueControl: Any = ..., alphaControl: Any = ...) -> Node:
        """Levels (Filter/Levels). Slots: input 0 Input (RGBA), output 1 Ouput (RGBA).

        luminanceControl: Levels of red, green and blue together: the input's black, mid and white points and the output's black and white points

        redControl: Levels of red, applied after the luminance levels

        greenControl: Levels of green, applied after the luminance levels

        blueControl: Levels of blue, applied after the luminance levels

        alphaControl: Levels of alpha"""
    @overload
    def add(self, kind: Literal['PerlinNoise', 'Perlin Noise', 'KPerlinNoiseNode'], *, position: Tuple[float, float] = ..., scale: int = ..., seed: int = ..., variant: float = ...) -> Node:
        """Perlin Noise (Noise/Perlin Noise). Slots: output 0 Noise Map (Gray).

        scale: Noise cells across the image and up it; more gives finer noise

        seed: Picks the random pattern; every whole number gives another one

        variant: Turns every gradient of the noise by this part of a full turn, morphing the pattern smoothly; 0 and 1 give the same pattern"""
    @overload
    def add(self, kind: Literal['BillowNoise', 'Billow Noise', 'KBillowNoiseNode'], *, position: Tuple[float, float] = ..., scale: int = ..., seed: int = ..., variant: float = ...) -> Node:
        """Billow Noise (Noise/Billow Noise). Slots: output 0 Noise Map (Gray).

        scale: Noise cells across the image and up it; more gives finer noise

        seed: Picks the random pattern; every whole number gives another one

        variant: Turns every gradient of the noise by this part of a full turn, morphing the pattern smoothly; 0 and 1 give the same pattern"""
    @overload
    def add(self, kind: Literal['RidgedNoise', 'Ridged Noise', 'KRidgedNoiseNode'], *, position: Tuple[float, float] = ..., scale: int = ..., seed: int = ..., variant: float = ...) -> Node:
        """Ridged Noise (Noise/Ridged Noise). Slots: output 0 Noise Map (Gray).

        scale: Noise cells across the image and up it; more gives finer noise

        seed: Picks the random pattern; every whole number gives another one

        variant: Turns every gradient of the noise by this part of a full turn, morphing the pattern smoothly; 0 and 1 give the same pattern"""
    @overload
    def add(self, kind: Literal['ValueNoise', 'Value Noise', 'KValueNoiseNode'], *, position: Tuple[float, float] = ..., scale: int = ..., seed: int = ...) -> Node:
        """Value Noise (Noise/Value Noise). Slots: output 0 Noise Map (Gray).

        scale: Lattice cells across the image and up it; more gives smaller blobs

        seed: Picks the random values; every whole number gives another pattern"""
    @overload
    def add(self, kind: Literal['Transform2d', 'Transform 2D', 'KTransform2dNode'], *, position: Tuple[float, float] = ..., tilingMode: Union[int, Literal['None', 'TileX', 'TileY', 'TileXY']] = ..., offset: Tuple[float, float] = ..., rotation: float = ..., scale: Tuple[float, float] = ..., backgroundColor: Union[Tuple[float, float, float], Tuple[float, float, float, float]] = ...) -> Node:
        """Transform 2D (Transformation/Transform 2D). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        tilingMode: Which directions the moved image repeats in; elsewhere the background shows

        offset: Move across and up, in percent of half the image: 100 moves by half its width or height

        rotation: Turn about the image centre, in degrees counter-clockwise

        scale: Size across and up, in percent; a negative size flips the image

        backgroundColor: Colour shown where the image does not repeat"""
    @overload
    def add(self, kind: Literal['Crop', 'KCropNode'], *, position: Tuple[float, float] = ..., rectCenter: Tuple[float, float] = ..., rectRotation: float = ..., rectSize: Tuple[float, float] = ..., backgroundColor: Union[Tuple[float, float, float], Tuple[float, float, float, float]] = ...) -> Node:
        """Crop (Transformation/Crop). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        rectCenter: Centre of the kept rectangle, in percent of the texture from its bottom-left corner

        rectRotation: Turn of the rectangle about its centre, in degrees counter-clockwise

        rectSize: Width and height of the kept rectangle, in percent of the texture

        backgroundColor: Colour painted outside the rectangle"""
    @overload
    def add(self, kind: Literal['Mirror', 'KMirrorNode'], *, position: Tuple[float, float] = ..., mirrorX: bool = ..., flipX: bool = ..., offsetX: float = ..., mirrorY: bool = ..., flipY: bool = ..., offsetY: float = ...) -> Node:
        """Mirror (Transformation/Mirror). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        mirrorX: Reflects the part left of the line onto the right

        flipX: Turns the input left for right first, so that the right part is kept

        offsetX: Where the vertical mirror line stands, from the left edge (0) to the right (1)

        mirrorY: Reflects the part below the line onto the top

        flipY: Turns the input upside down first, so that the top part is kept

        offsetY: Where the horizontal mirror line stands, from the bottom edge (0) to the top (1)"""
    @overload
    def add(self, kind: Literal['Skew', 'KSkewNode'], *, position: Tuple[float, float] = ..., skewAxis: Union[int, Literal['Horizontal', 'Vertical']] = ..., skewAmount: float = ...) -> Node:
        """Skew (Transformation/Skew). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        skewAxis: Horizontal leans the image sideways (rows slide), Vertical leans it up or down (columns slide)

        skewAmount: Lean as a fraction of a quarter turn: 0.5 leans 45 degrees, the sign picks the direction"""
    @overload
    def add(self, kind: Literal['QuadTransform', 'Quad Transform', 'KQuadTransformNode'], *, position: Tuple[float, float] = ..., quad: Any = ..., backgroundColor: Union[Tuple[float, float, float], Tuple[float, float, float, float]] = ..., cullMode: Union[int, Literal['Off', 'Front', 'Back']] = ..., flipOrder: bool = ...) -> Node:
        """Quad Transform (Transformation/Quad Transform). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        quad: Where the input's bottom-left, top-left, top-right and bottom-right corners land, 0 to 1 across the output from its bottom-left

        backgroundColor: Colour of the output outside the shape

        cullMode: Leaves out triangles by their winding: Front those whose points run clockwise, Back counter-clockwise, Off none

        flipOrder: Draws the triangle on the first three points last, so that it shows where the two overlap"""
    @overload
    def add(self, kind: Literal['GradientMap', 'Gradient Map', 'KGradientMapNode'], *, position: Tuple[float, float] = ..., gradient: Any = ..., scale: float = ..., wrapMode: Union[int, Literal['Repeat', 'Clamp', 'Mirror', 'MirrorOnce']] = ...) -> Node:
        """Gradient Map (Basic/Gradient Map). Slots: input 0 Input (Gray), output 1 Output (RGBA).

        gradient: Colours the gray values map to, from 0 at its left end to 1 at its right; none is black to white

        scale: Multiplies the gray value before it is looked up; above 1 runs past the gradient's end

        wrapMode: What lies past the gradient's ends: Clamp holds the end colours, Repeat starts over, Mirror runs back"""
    @overload
    def add(self, kind: Literal['GradientMapDynamic', 'Gradient Map Dynamic', 'KGradientMapDynamicNode'], *, position: Tuple[float, float] = ..., axis: Union[int, Literal['Horizontal', 'Vertical']] = ..., slice: float = ...) -> Node:
        """Gradient Map Dynamic (Basic/Gradient Map Dynamic). Slots: input 0 Main Texture (Gray), input 1 Gradient (RGBA), output 2 Output (RGBA).

        axis: Whether the colours are read along a row (Horizontal) or a column (Vertical) of the Gradient

        slice: Which row (0 bottom, 1 top) or column (0 left, 1 right) of the Gradient is read"""
    @overload
    def add(self, kind: Literal['Emboss', 'KEmbossNode'], *, position: Tuple[float, float] = ..., lightAngle: float = ..., intensity: float = ..., highlightColor: Union[Tuple[float, float, float], Tuple[float, float, float, float]] = ..., shadowColor: Union[Tuple[float, float, float], Tuple[float, float, float, float]] = ...) -> Node:
        """Emboss (Effects/Emboss). Slots: input 0 Main Texture (RGBA), input 1 Height Map (Gray), output 2 Output (RGBA).

        lightAngle: Direction the light comes from, in degrees: 0 from the right, 90 from the top

        intensity: How strongly the slopes take the highlight and shadow colours, from none (0) to full (1)

        highlightColor: Colour of the slopes that face the light

        shadowColor: Colour of the slopes that face away from the light"""
    @overload
    def add(self, kind: Literal['Normal', 'KNormalNode'], *, position: Tuple[float, float] = ..., strength: float = ...) -> Node:
        """Normal (Basic/Normal). Slots: input 0 Input (Gray), output 1 Output (RGBA).

        strength: Steepness of the slopes: at 1 a rise of 1 across the whole width tilts 45 degrees; 0 is flat"""
    @overload
    def add(self, kind: Literal['Warp', 'KWarpNode'], *, position: Tuple[float, float] = ..., intensity: float = ...) -> Node:
        """Warp (Effects/Warp). Slots: input 0 Main Texture (RGBA), input 1 Vector Map (RGBA), output 2 Output (RGBA).

        intensity: How far the Vector Map moves each lookup: 0 not at all, 1 up to half the texture"""
    @overload
    def add(self, kind: Literal['CartesianToPolar', 'Cartesian To Polar', 'KCartesianToPolarNode'], *, position: Tuple[float, float] = ...) -> Node:
        """Cartesian To Polar (Transformation/Cartesian To Polar). Slots: input 0 Input (RGBA), output 1 Output (RGBA)."""
    @overload
    def add(self, kind: Literal['PolarToCartesian', 'Polar To Cartesian', 'KPolarToCartesianNode'], *, position: Tuple[float, float] = ...) -> Node:
        """Polar To Cartesian (Transformation/Polar To Cartesian). Slots: input 0 Input (RGBA), output 1 Output (RGBA)."""
    @overload
    def add(self, kind: Literal['AlphaMerge', 'Alpha Merge', 'KAlphaMergeNode'], *, position: Tuple[float, float] = ...) -> Node:
        """Alpha Merge (Basic/Alpha Merge). Slots: input 0 RGB (RGBA), input 1 A (Gray), output 2 RGBA (RGBA)."""
    @overload
    def add(self, kind: Literal['AlphaSplit', 'Alpha Split', 'KAlphaSplitNode'], *, position: Tuple[float, float] = ...) -> Node:
        """Alpha Split (Basic/Alpha Split). Slots: input 0 RGBA (RGBA), output 1 RGB (RGBA), output 2 A (Gray)."""
    @overload
    def add(self, kind: Literal['RgbaMerge', 'RGBA Merge', 'KRgbaMergeNode'], *, position: Tuple[float, float] = ...) -> Node:
        """RGBA Merge (Basic/RGBA Merge). Slots: input 0 R (Gray), input 1 G (Gray), input 2 B (Gray), input 3 A (Gray), output 4 RGBA (RGBA)."""
    @overload
    def add(self, kind: Literal['RgbaSplit', 'RGBA Split', 'KRgbaSplitNode'], *, position: Tuple[float, float] = ...) -> Node:
        """RGBA Split (Basic/RGBA Split). Slots: input 0 RGBA (RGBA), output 1 R (Gray), output 2 G (Gray), output 3 B (Gray), output 4 A (Gray)."""
    @overload
    def add(self, kind: Literal['ChannelsShuffle', 'Channels Shuffle', 'KChannelsShuffleNode'], *, position: Tuple[float, float] = ..., outputRedSource: Union[int, Literal['R0', 'G0', 'B0', 'A0', 'R1', 'G1', 'B1', 'A1']] = ..., outputGreenSource: Union[int, Literal['R0', 'G0', 'B0', 'A0', 'R1', 'G1', 'B1', 'A1']] = ..., outputBlueSource: Union[int, Literal['R0', 'G0', 'B0', 'A0', 'R1', 'G1', 'B1', 'A1']] = ..., outputAlphaSource: Union[int, Literal['R0', 'G0', 'B0', 'A0', 'R1', 'G1', 'B1', 'A1']] = ...) -> Node:
        """Channels Shuffle (Basic/Channels Shuffle). Slots: input 0 Input 0 (RGBA), input 1 Input 1 (RGBA), output 2 Output (RGBA).

        outputRedSource: Input channel the output's red is taken from: R0 to A0 of Input 0, R1 to A1 of Input 1

        outputGreenSource: Input channel the output's green is taken from: R0 to A0 of Input 0, R1 to A1 of Input 1

        outputBlueSource: Input channel the output's blue is taken from: R0 to A0 of Input 0, R1 to A1 of Input 1

        outputAlphaSource: Input channel the output's alpha is taken from: R0 to A0 of Input 0, R1 to A1 of Input 1"""
    @overload
    def add(self, kind: Literal['ColorspaceConversion', 'Colorspace Conversion', 'KColorspaceConversionNode'], *, position: Tuple[float, float] = ..., conversionMode: Union[int, Literal['GammaToLinear', 'LinearToGamma']] = ...) -> Node:
        """Colorspace Conversion (Basic/Colorspace Conversion). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        conversionMode: GammaToLinear decodes sRGB-encoded colour (it darkens the mid-tones), LinearToGamma encodes it"""
    @overload
    def add(self, kind: Literal['Blend', 'KBlendNode'], *, position: Tuple[float, float] = ..., colorBlendMode: Union[int, Literal['Normal', 'Add', 'Subtract', 'Multiply', 'Divide', 'Screen', 'Overlay', 'HardLight', 'SoftLight', 'Max', 'Min']] = ..., alphaBlendMode: Union[int, Literal['One', 'FromBackground', 'FromForeground', 'Fade', 'Premultiply']] = ..., opacity: float = ...) -> Node:
        """Blend (Basic/Blend). Slots: input 0 Background (RGBA), input 1 Foreground (RGBA), input 2 Mask (Gray), output 3 Output (RGBA).

        colorBlendMode: How the foreground's colour combines with the background's

        alphaBlendMode: Where the output's alpha comes from, and whether the foreground's alpha weighs its colour

        opacity: How much of the foreground shows, from none (0) to all (1), times the Mask"""
    @overload
    def add(self, kind: Literal['BlendSrcDst', 'Blend Src Dst', 'KBlendSrcDstNode'], *, position: Tuple[float, float] = ..., srcColor: Union[int, Literal['Zero', 'One', 'DstColor', 'SrcColor', 'OneMinusDstColor', 'SrcAlpha', 'OneMinusSrcColor', 'DstAlpha', 'OneMinusDstAlpha', 'SrcAlphaSaturate', 'OneMinusSrcAlpha']] = ..., dstColor: Union[int, Literal['Zero', 'One', 'DstColor', 'SrcColor', 'OneMinusDstColor', 'SrcAlpha', 'OneMinusSrcColor', 'DstAlpha', 'OneMinusDstAlpha', 'SrcAlphaSaturate', 'OneMinusSrcAlpha']] = ..., srcAlpha: Union[int, Literal['Zero', 'One', 'DstColor', 'SrcColor', 'OneMinusDstColor', 'SrcAlpha', 'OneMinusSrcColor', 'DstAlpha', 'OneMinusDstAlpha', 'SrcAlphaSaturate', 'OneMinusSrcAlpha']] = ..., dstAlpha: Union[int, Literal['Zero', 'One', 'DstColor', 'SrcColor', 'OneMinusDstColor', 'SrcAlpha', 'OneMinusSrcColor', 'DstAlpha', 'OneMinusDstAlpha', 'SrcAlphaSaturate', 'OneMinusSrcAlpha']] = ..., colorOps: Union[int, Literal['Add', 'Subtract', 'ReverseSubtract', 'Min', 'Max', 'LogicalClear', 'LogicalSet', 'LogicalCopy', 'LogicalCopyInverted', 'LogicalNoop', 'LogicalInvert', 'LogicalAnd', 'LogicalNand', 'LogicalOr', 'LogicalNor', 'LogicalXor', 'LogicalEquivalence', 'LogicalAndReverse', 'LogicalAndInverted', 'LogicalOrReverse', 'LogicalOrInverted', 'Multiply', 'Screen', 'Overlay', 'Darken', 'Lighten', 'ColorDodge', 'ColorBurn', 'HardLight', 'SoftLight', 'Difference', 'Exclusion', 'HSLHue', 'HSLSaturation', 'HSLColor', 'HSLLuminosity']] = ..., alphaOps: Union[int, Literal['Add', 'Subtract', 'ReverseSubtract', 'Min', 'Max', 'LogicalClear', 'LogicalSet', 'LogicalCopy', 'LogicalCopyInverted', 'LogicalNoop', 'LogicalInvert', 'LogicalAnd', 'LogicalNand', 'LogicalOr', 'LogicalNor', 'LogicalXor', 'LogicalEquivalence', 'LogicalAndReverse', 'LogicalAndInverted', 'LogicalOrReverse', 'LogicalOrInverted', 'Multiply', 'Screen', 'Overlay', 'Darken', 'Lighten', 'ColorDodge', 'ColorBurn', 'HardLight', 'SoftLight', 'Difference', 'Exclusion', 'HSLHue', 'HSLSaturation', 'HSLColor', 'HSLLuminosity']] = ...) -> Node:
        """Blend Src Dst (Basic/Blend Src Dst). Slots: input 0 Background (RGBA), input 1 Foreground (RGBA), output 2 Output (RGBA).

        srcColor: What the foreground's colour is multiplied by before the operation

        dstColor: What the background's colour is multiplied by before the operation

        srcAlpha: What the foreground's alpha is multiplied by before the alpha operation

        dstAlpha: What the background's alpha is multiplied by before the alpha operation

        colorOps: How the two weighted colours combine: Add, Subtract, Min, Max, a logical or an advanced operation

        alphaOps: How the two weighted alphas combine"""
    @overload
    def add(self, kind: Literal['GradientLinear', 'Gradient Linear', 'KGradientLinearNode'], *, position: Tuple[float, float] = ..., rotation: Union[int, Literal['Degree0', 'Degree90', 'Degree180', 'Degree270']] = ..., scale: int = ..., midPoint: float = ...) -> Node:
        """Gradient Linear (Shapes & Patterns/Gradient Linear). Slots: output 0 Output (Gray).

        rotation: The direction the ramp rises in, turned counter-clockwise from rightwards

        scale: Times the ramp repeats across the image

        midPoint: Where along each repeat the ramp peaks: 1 rises all the way, 0.5 rises and falls back, 0 falls"""
    @overload
    def add(self, kind: Literal['GradientAxial', 'Gradient Axial', 'KGradientAxialNode'], *, position: Tuple[float, float] = ..., startPoint: Tuple[float, float] = ..., endPoint: Tuple[float, float] = ..., reflected: bool = ...) -> Node:
        """Gradient Axial (Shapes & Patterns/Gradient Axial). Slots: output 0 Output (Gray).

        startPoint: Where the ramp is 0, in the image's unit square with (0, 0) at the bottom-left

        endPoint: Where the ramp reaches 1, in the image's unit square

        reflected: Mirrors the ramp about the start point, so that it rises on both sides of it"""
    @overload
    def add(self, kind: Literal['GradientRadial', 'Gradient Radial', 'KGradientRadialNode'], *, position: Tuple[float, float] = ..., centerPoint: Tuple[float, float] = ..., endPoint: Tuple[float, float] = ...) -> Node:
        """Gradient Radial (Shapes & Patterns/Gradient Radial). Slots: output 0 Output (Gray).

        centerPoint: Where the ramp is 0, in the image's unit square with (0, 0) at the bottom-left

        endPoint: A point of the circle on which the ramp reaches 1, in the image's unit square"""
    @overload
    def add(self, kind: Literal['GradientAngular', 'Gradient Angular', 'KGradientAngularNode'], *, position: Tuple[float, float] = ..., centerPoint: Tuple[float, float] = ..., endPoint: Tuple[float, float] = ...) -> Node:
        """Gradient Angular (Shapes & Patterns/Gradient Angular). Slots: output 0 Output (Gray).

        centerPoint: The point the ramp turns around, in the image's unit square with (0, 0) at the bottom-left

        endPoint: Gives the direction from the centre where the ramp starts at 0, to come back to it at 1 after a full counter-clockwise turn"""
    @overload
    def add(self, kind: Literal['Brick', 'KBrickNode'], *, position: Tuple[float, float] = ..., tiling: int = ..., gapSize: float = ..., innerSize: float = ...) -> Node:
        """Brick (Shapes & Patterns/Brick). Slots: output 0 Output (Gray).

        tiling: Bricks across the image; twice as many rows go up it

        gapSize: Width of the mortar between bricks, in brick heights: 0 none, 1 mortar only

        innerSize: Part of each brick that is flat on top, the rest bevelling down to the mortar: 1 sharp edges, 0 a ridge"""
    @overload
    def add(self, kind: Literal['Checkerboard', 'KCheckerboardNode'], *, position: Tuple[float, float] = ..., scale: int = ..., color0: Union[Tuple[float, float, float], Tuple[float, float, float, float]] = ..., color1: Union[Tuple[float, float, float], Tuple[float, float, float, float]] = ...) -> Node:
        """Checkerboard (Shapes & Patterns/Checkerboard). Slots: output 0 Output (RGBA).

        scale: Pairs of squares across the image and up it; 2 gives 4 x 4 squares

        color0: Colour of the bottom-left square and of every other square from it

        color1: Colour of the squares in between"""
    @overload
    def add(self, kind: Literal['Shape', 'KShapeNode'], *, position: Tuple[float, float] = ..., shape: Union[int, Literal['Square', 'Disc', 'Hemisphere', 'Cone', 'Paraboloid', 'Bell', 'Thorn', 'Pyramid', 'Brick', 'Torus']] = ..., scale: Tuple[float, float] = ..., innerSize: float = ...) -> Node:
        """Shape (Shapes & Patterns/Shape). Slots: output 0 Output (Gray).

        shape: The shape drawn: Square and Disc are flat, Hemisphere to Pyramid fall from 1 at the centre to 0 at the edge, Brick is bevelled and Torus is a ring

        scale: Width and height of the shape as parts of the image's; (1, 1) fills the image

        innerSize: Brick: its flat top, as a part of its width; Torus: its hole, as a part of its radius; from 0 to 1, ignored by the other shapes"""
    @overload
    def add(self, kind: Literal['Splatter', 'KSplatterNode'], *, position: Tuple[float, float] = ..., tileX: int = ..., tileY: int = ..., instancePerTile: int = ..., baseOffset: Tuple[float, float] = ..., offsetMinX: float = ..., offsetMaxX: float = ..., offsetMinY: float = ..., offsetMaxY: float = ..., offsetMapMultiplier: float = ..., offsetRandomSeed: int = ..., baseRotation: float = ..., rotationMin: float = ..., rotationMax: float = ..., rotationMapMultiplier: float = ..., rotationRandomSeed: int = ..., baseScale: Tuple[float, float] = ..., scaleMinX: float = ..., scaleMaxX: float = ..., scaleMinY: float = ..., scaleMaxY: float = ..., scaleMapMultiplier: float = ..., scaleRandomSeed: int = ..., backgroundColor: Union[Tuple[float, float, float], Tuple[float, float, float, float]] = ..., hueVariation: int = ..., saturationVariation: int = ..., lightnessVariation: int = ..., hslRandomSeed: int = ..., maskThreshold: float = ..., maskRandomSeed: int = ...) -> Node:
        """Splatter (Shapes & Patterns/Splatter). Slots: output 0 Output (RGBA), input 1 Shape (RGBA), input 2 Shape Alpha (Gray), input 3 Offset Map (Gray), input 4 Rotation Map (Gray), input 5 Scale Map (Gray), input 6 Mask Map (Gray).

        tileX: Tiles across the output

        tileY: Tiles down the output

        instancePerTile: Copies of the shape placed in each tile

        baseOffset: Offset of every copy from its tile's centre, in output widths

        offsetMinX: Least random offset across, in output widths

        offsetMaxX: Greatest random offset across, in output widths

        offsetMinY: Least random offset down, in output widths

        offsetMaxY: Greatest random offset down, in output widths

        offsetMapMultiplier: How much the Offset Map scales the random offset (its value times this)

        offsetRandomSeed: Seed of the random offsets

        baseRotation: Turn of every copy, in degrees

        rotationMin: Least random turn, in degrees

        rotationMax: Greatest random turn, in degrees

        rotationMapMultiplier: How much the Rotation Map scales the random turn

        rotationRandomSeed: Seed of the random turns

        baseScale: Size of every copy across and down, in tiles

        scaleMinX: Least random change of size across, in tiles

        scaleMaxX: Greatest random change of size across, in tiles

        scaleMinY: Least random change of size down, in tiles

        scaleMaxY: Greatest random change of size down, in tiles

        scaleMapMultiplier: How much the Scale Map scales the random change of size

        scaleRandomSeed: Seed of the random sizes

        backgroundColor: Colour of the output between the copies

        hueVariation: Greatest random shift of each copy's hue, in degrees

        saturationVariation: Greatest random shift of each copy's saturation, in percent

        lightnessVariation: Greatest random shift of each copy's lightness, in percent

        hslRandomSeed: Seed of the random colour shifts

        maskThreshold: Mask Map value below which a copy may be dropped; 1 keeps every copy

        maskRandomSeed: Seed of the random drops"""
    @overload
    def add(self, kind: Literal['Blur', 'KBlurNode'], *, position: Tuple[float, float] = ..., radius: int = ...) -> Node:
        """Blur (Filter/Blur). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        radius: How far the blur reaches, in pixels; 0 leaves the input as it is"""
    @overload
    def add(self, kind: Literal['GaussianBlur', 'Gaussian Blur', 'KGaussianBlurNode'], *, position: Tuple[float, float] = ..., radius: int = ...) -> Node:
        """Gaussian Blur (Filter/Gaussian Blur). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        radius: How far the blur reaches, in pixels; 0 leaves the input as it is"""
    @overload
    def add(self, kind: Literal['Sharpen', 'KSharpenNode'], *, position: Tuple[float, float] = ..., intensity: float = ...) -> Node:
        """Sharpen (Filter/Sharpen). Slots: input 0 Input (RGBA), output 1 Output (RGBA).

        intensity: How far each pixel moves away from its neighbours: 0 leaves the input, 1 is the classic kernel"""
    @overload
    def add(self, kind: Literal['Reroute', 'KRerouteNode'], *, position: Tuple[float, float] = ...) -> Node:
        """Reroute (Layout/Reroute). Slots: input 0 Input (RGBA), output 1 Output (RGBA)."""
    @overload
    def add(self, kind: Literal['Frame', 'KFrameNode'], *, position: Tuple[float, float] = ..., title: Optional[str] = ..., color: Union[Tuple[float, float, float], Tuple[float, float, float, float]] = ..., size: Tuple[float, float] = ..., text: Optional[str] = ...) -> Node:
        """Frame (Layout/Frame). Slots: .

        title: The heading shown at the top of the frame

        color: The colour the frame is filled with, alpha included

        size: Width and height of the frame in the editor's units

        text: A note shown in the frame under its title"""
    @overload
    def add(self, kind: Literal['GraphParameters', 'Graph Parameters', 'KGraphParametersNode'], *, position: Tuple[float, float] = ...) -> Node:
        """Graph Parameters (Graph/Graph Parameters). Slots: ."""
    @overload
    def add(self, kind: Literal['GraphInput', 'Graph Input', 'KGraphInputNode'], *, position: Tuple[float, float] = ..., inputId: Optional[str] = ..., dataType: Union[int, Literal['RGBA', 'Gray']] = ..., color: Union[Tuple[float, float, float], Tuple[float, float, float, float]] = ...) -> Node:
        """Graph Input (Graph/Graph Input). Slots: output 0 Output (RGBA).

        inputId: The name the input is fed by: render --input ID=FILE, an instance's input slot

        dataType: RGBA, or Gray for one channel (a fed picture's red)

        color: What the output holds while nothing is fed"""
    @overload
    def add(self, kind: Literal['GraphInstance', 'Graph Instance', 'KGraphInstanceNode'], *, position: Tuple[float, float] = ..., graphPath: Optional[str] = ...) -> Node:
        """Graph Instance (Graph/Graph Instance). Slots: .

        graphPath: The .kiln file instanced, relative to this graph's folder or a resources root; never outside them"""
    @overload
    def add(self, kind: str, *, position: Tuple[float, float] = ..., **params: Any) -> Node: ...
